#include "platform/sleep.h"

#include <chrono>
#include <thread>

void SystemSleep(int64_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
