#include "bench/support/peak_memory.h"

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

size_t LiveHeapBytes() { return mallinfo2().uordblks; }
