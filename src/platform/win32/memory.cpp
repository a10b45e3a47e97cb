#include "platform/memory.h"

#include <cstdlib>

// Large pages need a privilege the agent does not hold; the plain heap serves.
void* AllocateLargeBlock(size_t size) { return std::malloc(size); }
