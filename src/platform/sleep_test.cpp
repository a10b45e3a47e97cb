#include "platform/sleep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

TEST(Sleep, RealWaitLastsAtLeastTheRequestedTimeWithItsFraction) {
  const auto start = std::chrono::steady_clock::now();
  SleepMilliseconds(1300);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_GE(waited.count(), 1300);
}

TEST(Sleep, HookRecordsInsteadOfWaitingAndNegativeIsZero) {
  std::vector<int64_t> waits;
  SetSleepHook([&](int64_t ms) { waits.push_back(ms); });
  SleepMilliseconds(1800000);
  SleepMilliseconds(-5);
  SetSleepHook({});
  EXPECT_EQ(waits, (std::vector<int64_t>{1800000, 0}));
}
