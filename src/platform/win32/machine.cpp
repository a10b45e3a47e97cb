#include "platform/machine.h"

// winsock2.h before windows.h, and both before iphlpapi.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

bool ListAdapterHardwareAddresses(std::vector<std::vector<uint8_t>>& addresses) {
  // Start with room for one adapter record; the system names the size it needs.
  ULONG size = sizeof(IP_ADAPTER_ADDRESSES);
  std::vector<uint8_t> buffer;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.assign(size, 0);
    status = GetAdaptersAddresses(AF_UNSPEC, 0, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  std::vector<std::vector<uint8_t>> found;
  if (status == ERROR_NO_DATA) {
    addresses.swap(found);
    return true;
  }
  if (status != ERROR_SUCCESS) return false;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
       adapter = adapter->Next) {
    ULONG length = adapter->PhysicalAddressLength;
    if (length > MAX_ADAPTER_ADDRESS_LENGTH) length = MAX_ADAPTER_ADDRESS_LENGTH;
    found.emplace_back(adapter->PhysicalAddress, adapter->PhysicalAddress + length);
  }
  addresses.swap(found);
  return true;
}

bool TotalPhysicalMemoryBytes(uint64_t& bytes) {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return false;
  bytes = status.ullTotalPhys;
  return true;
}
