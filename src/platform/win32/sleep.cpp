#include "platform/sleep.h"

#include <windows.h>

// Not std::this_thread::sleep_for: with MinGW-w64 on 32 bits it hands winpthreads a timespec of
// the agent's 64-bit time_t, which that library reads as 32-bit fields, so 1500 ms became 1000.
void SystemSleep(int64_t milliseconds) {
  // Sleep takes a DWORD, and INFINITE (0xFFFFFFFF) never returns: long waits in steps.
  const int64_t step = 0x7FFFFFFF;
  do {
    const int64_t now = milliseconds < step ? milliseconds : step;
    ::Sleep(static_cast<DWORD>(now));
    milliseconds -= now;
  } while (milliseconds > 0);
}
