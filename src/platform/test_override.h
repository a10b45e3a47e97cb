// Test builds only: end-to-end tests shorten the agent's waits and time-outs through the
// environment, so a fault that costs a deployed agent 30 minutes costs a test milliseconds.
// A build without QM_TEST_OVERRIDES (every release build) ignores the environment.
#pragma once

#include <cstdint>

// The positive integer in environment variable `name` in a test build, else `fallback`.
#ifdef QM_TEST_OVERRIDES
int64_t TestOverride(const char* name, int64_t fallback);
#else
inline int64_t TestOverride(const char*, int64_t fallback) { return fallback; }
#endif

// Names of the overrides.
inline constexpr char kTestMaxWaitMs[] = "QUILLMARK_TEST_MAX_WAIT_MS";          // caps every wait
inline constexpr char kTestCloudTimeoutS[] = "QUILLMARK_TEST_CLOUD_TIMEOUT_S";  // whole transfer
inline constexpr char kTestLocalTimeoutS[] = "QUILLMARK_TEST_LOCAL_TIMEOUT_S";  // whole transfer
// bytes of a local-client answer
inline constexpr char kTestLocalAnswerLimit[] = "QUILLMARK_TEST_LOCAL_ANSWER_LIMIT";
// MiB of address space left to the agent (Windows), as if it had to hold an answer of gigabytes
inline constexpr char kTestAddressSpaceMb[] = "QUILLMARK_TEST_ADDRESS_SPACE_MB";
// texts for people enclose every value they carry in \x01 and \x02 (lang/message.h)
inline constexpr char kTestMarkValues[] = "QUILLMARK_TEST_MARK_VALUES";
