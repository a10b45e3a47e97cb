// Every wait of the agent goes through here, so tests can record waits instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>

// Waits `milliseconds`; a negative duration waits 0 ms.
void SleepMilliseconds(int64_t milliseconds);

// Test seam: while set, SleepMilliseconds calls `hook` with the requested duration instead of
// waiting. Pass an empty function to restore real waits.
void SetSleepHook(std::function<void(int64_t)> hook);

// The system's own wait of `milliseconds` (at least 0), without the test seam: one per platform.
void SystemSleep(int64_t milliseconds);
