#include "platform/memory.h"

#include <cstdlib>

// Large pages need a privilege the agent does not hold; the plain heap serves.
void* AllocateLargeBlock(size_t size) { return std::malloc(size); }

// Reserving and committing step by step would need the writer's help; the heap's growth serves.
void* ReserveGrowableBlock(size_t) { return nullptr; }
void ReleaseGrowableBlock(void*, size_t) {}

// Windows maps committed heap pages on first touch; there is no cheaper way to ask for them.
void PrefaultRange(void*, size_t) {}
