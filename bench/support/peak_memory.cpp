/*
 * Scans the Linux process status text for one labelled line; atol skips its padding and stops at
 * the unit.
 */
#include "bench/support/peak_memory.h"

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
