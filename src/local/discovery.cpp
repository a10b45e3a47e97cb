#include "local/discovery.h"

#include <cstdio>
#include <map>

#include "platform/machine.h"
#include "platform/registry.h"

// The registry layer widens key paths itself, so no process-wide C-runtime locale is set here.

namespace {

constexpr const char kSuiteUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvalith";

// Name -> data, a later value of the same name replacing an earlier one.
std::map<std::string, std::string> ValueMap(const std::vector<RegistryValue>& values) {
  std::map<std::string, std::string> byName;
  for (const RegistryValue& value : values) byName[value.name] = value.data;
  return byName;
}

std::string Lookup(const std::map<std::string, std::string>& byName, const std::string& name) {
  auto found = byName.find(name);
  return found == byName.end() ? std::string() : found->second;
}

}  // namespace

void ReadAppPathValues(const std::string& keyPath, std::string& directory, std::string& code,
                       std::string& machine, std::string& orgcode) {
  std::vector<RegistryValue> values;
  if (ReadRegistryValuesWide(keyPath, values) != RegistryStatus::kOk) return;
  std::map<std::string, std::string> byName = ValueMap(values);
  code = Lookup(byName, "code");
  machine = Lookup(byName, "machine");
  orgcode = Lookup(byName, "orgcode");
  directory = Lookup(byName, "Path");
}

bool PickMacAddress(const std::vector<std::vector<uint8_t>>& addresses, std::string& mac) {
  for (const std::vector<uint8_t>& address : addresses) {
    if (address.size() != 6) continue;
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1],
                  address[2], address[3], address[4], address[5]);
    mac = text;
    return true;
  }
  return false;
}

bool GetMacAddress(std::string& mac) {
  std::vector<std::vector<uint8_t>> addresses;
  if (!ListAdapterHardwareAddresses(addresses)) return false;
  return PickMacAddress(addresses, mac);
}

double MemoryGibibytes(uint64_t totalBytes) {
  uint64_t whole = totalBytes >> 30;
  uint64_t mebibytes = (totalBytes & ((uint64_t{1} << 30) - 1)) >> 20;
  return static_cast<double>(whole) + static_cast<double>(mebibytes) / 1024.0;
}

bool HasEnoughMemory(double limit) {
  uint64_t totalBytes = 0;
  double memory = TotalPhysicalMemoryBytes(totalBytes) ? MemoryGibibytes(totalBytes) : 0.0;
  return limit <= memory;
}

int GetSuiteVersion() {
  std::vector<RegistryValue> values;
  switch (ReadRegistryValuesNarrow(kSuiteUninstallKey, values)) {
    case RegistryStatus::kOpenFailed:
      return 0;
    case RegistryStatus::kQueryFailed:
      return -1;
    case RegistryStatus::kOk:
      break;
  }
  SuiteVersionText() = Lookup(ValueMap(values), "DisplayVersion");
  return 0;
}

std::string& SuiteVersionText() {
  static std::string* text = new std::string();  // process-wide, never destroyed
  return *text;
}
