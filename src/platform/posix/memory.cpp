#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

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
