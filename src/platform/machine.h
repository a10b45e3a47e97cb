// Facts about the machine.
#pragma once

#include <cstdint>
#include <vector>

// Hardware addresses of the network adapters in the order the system lists them, one entry per
// adapter (an adapter without a hardware address gives an empty entry). False when the system
// could not be asked.
bool ListAdapterHardwareAddresses(std::vector<std::vector<uint8_t>>& addresses);

// Total installed physical memory in bytes. False when the query failed.
bool TotalPhysicalMemoryBytes(uint64_t& bytes);
