// Heap blocks for large buffers that are filled once, such as received HTTP bodies.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of `size` bytes from the C heap, or null: std::realloc resizes it and std::free
// releases it. Where the system offers transparent huge pages (Linux), a block of 4 MiB or more is
// aligned to 2 MiB and advised for them, so filling it takes a fault per 2 MiB instead of per
// 4 KiB page; elsewhere it is plain std::malloc.
void* AllocateLargeBlock(size_t size);

// Makes the pages of [begin, begin + size) present at once where the system can (Linux 5.14 and
// later), instead of one fault per page as they are first written. Only a hint; the memory must
// belong to one block of the caller's.
void PrefaultRange(void* begin, size_t size);

// Address space for up to `capacity` bytes whose memory appears as it is first written (in huge
// pages where the system offers them), so a body of unknown length grows without copies or
// reallocation; null where the system cannot reserve without committing. Release it with
// ReleaseGrowableBlock and the same capacity, never with std::free.
void* ReserveGrowableBlock(size_t capacity);
void ReleaseGrowableBlock(void* block, size_t capacity);

// Test seam (test builds only): takes address space, reserved and never used, until at most
// `megabytes` of it are left, so that a test meets with a small answer what a 32-bit agent meets
// with an answer of a gigabyte. False where the system cannot tell what is left (Linux).
bool LeaveAddressSpaceForTesting(uint64_t megabytes);
