#include "platform/sleep.h"

#include <cstdint>
#include <mutex>

#include "platform/test_override.h"

namespace {

std::mutex& HookMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::function<void(int64_t)>& Hook() {
  static auto* hook = new std::function<void(int64_t)>();
  return *hook;
}

}  // namespace

void SleepMilliseconds(int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  std::function<void(int64_t)> hook;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    hook = Hook();
  }
  if (hook) {
    hook(milliseconds);
    return;
  }
  static const int64_t maxWait = TestOverride(kTestMaxWaitMs, INT64_MAX);
  if (milliseconds > maxWait) milliseconds = maxWait;
  SystemSleep(milliseconds);
}

void SetSleepHook(std::function<void(int64_t)> hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  Hook() = std::move(hook);
}
