// Peak memory of the running benchmark process, for the child processes that measure it.
#pragma once

#include <cstddef>

// Peak resident set size of this process in KiB (VmHWM), 0 when unknown.
long PeakResidentKiB();

// Bytes of the heap in live allocations (glibc's mallinfo2), for what a repeated operation keeps.
size_t LiveHeapBytes();
