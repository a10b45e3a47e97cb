#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kHugePageSize = 2u << 20;
constexpr size_t kHugePageThreshold = 4u << 20;

}  // namespace

void* AllocateLargeBlock(size_t size) {
  if (size < kHugePageThreshold) return std::malloc(size);
  void* block = nullptr;
  if (posix_memalign(&block, kHugePageSize, size) != 0) return nullptr;
  // Only advice: without huge pages the block simply fills page by page.
  const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  madvise(block, (size + pageSize - 1) / pageSize * pageSize, MADV_HUGEPAGE);
  return block;
}

void* ReserveGrowableBlock(size_t capacity) {
  // No swap reservation: only the pages written count, as with a heap block of that length.
  void* block = mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  madvise(block, capacity, MADV_HUGEPAGE);
  return block;
}

void ReleaseGrowableBlock(void* block, size_t capacity) {
  if (block != nullptr) munmap(block, capacity);
}

void PrefaultRange(void* begin, size_t size) {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin) / pageSize * pageSize;
  const uintptr_t end = reinterpret_cast<uintptr_t>(begin) + size;
  // Older kernels refuse the advice; the pages then come one fault at a time.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)size;
#endif
}

bool LeaveAddressSpaceForTesting(uint64_t) { return false; }
