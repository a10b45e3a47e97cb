#include "platform/memory.h"

#include <windows.h>

#include <cstdlib>
#include <utility>
#include <vector>

// Large pages need a privilege the agent does not hold; the plain heap serves.
void* AllocateLargeBlock(size_t size) { return std::malloc(size); }

// Reserving and committing step by step would need the writer's help; the heap's growth serves.
void* ReserveGrowableBlock(size_t) { return nullptr; }
void ReleaseGrowableBlock(void*, size_t) {}

// Windows maps committed heap pages on first touch; there is no cheaper way to ask for them.
void PrefaultRange(void*, size_t) {}

bool LeaveAddressSpaceForTesting(uint64_t megabytes) {
  // Everything that can be reserved, in the largest pieces there are; then the largest pieces
  // are given back until `megabytes` are free again (what the system reports as available does
  // not tell, under Wine, what can be had).
  std::vector<std::pair<void*, SIZE_T>> taken;
  for (SIZE_T chunk = SIZE_T(1) << 30; chunk >= 0x10000;) {
    void* block = VirtualAlloc(nullptr, chunk, MEM_RESERVE, PAGE_NOACCESS);
    if (block != nullptr) {
      taken.emplace_back(block, chunk);
    } else {
      chunk /= 2;
    }
  }
  const uint64_t wanted = megabytes << 20;
  uint64_t freed = 0;
  for (const auto& block : taken) {  // largest first: they were taken in that order
    if (freed >= wanted) break;
    VirtualFree(block.first, 0, MEM_RELEASE);
    const uint64_t need = (wanted - freed + 0xFFFF) & ~uint64_t{0xFFFF};
    if (need < block.second) {
      // Only the front of this piece is given back; the rest is taken again.
      VirtualAlloc(static_cast<char*>(block.first) + need, block.second - need, MEM_RESERVE,
                   PAGE_NOACCESS);
      freed += need;
    } else {
      freed += block.second;
    }
  }
  return !taken.empty();
}
