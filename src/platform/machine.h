// Facts about the machine.
#pragma once

#include <cstdint>
#include <vector>

// Replaces `addresses` with the hardware addresses of the network adapters in the order the
// system lists them (Linux: interface index order), one entry per adapter; an adapter without a
// hardware address, the loopback interface included, gives an empty entry. False when the system
// could not be asked.
bool ListAdapterHardwareAddresses(std::vector<std::vector<uint8_t>>& addresses);

// Total installed physical memory in bytes. False when the query failed.
bool TotalPhysicalMemoryBytes(uint64_t& bytes);
