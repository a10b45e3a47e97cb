// A real child process for tests of the process list: a copy of the system's sleep program under a
// file name the test chooses, so the test can find it by name and end it.
#pragma once

#include <cstdint>
#include <string>

class SleepingChild {
 public:
  SleepingChild() = default;
  ~SleepingChild();  // kills and reaps the child if it still runs
  SleepingChild(const SleepingChild&) = delete;
  SleepingChild& operator=(const SleepingChild&) = delete;

  // False where no sleep program is available (Windows for now); tests skip there.
  static bool Supported();

  // Copies the sleep program to `folder` + `fileName` and starts it for a minute. With `linkName`
  // it is started through a symbolic link of that name beside the copy; `argv0` is the name it is
  // given as argv[0] (by default the name it is started by).
  bool Start(const std::string& folder, const std::string& fileName, const std::string& argv0 = "",
             const std::string& linkName = "");
  uint32_t pid() const { return pid_; }
  // Waits for the child to end; true when it was killed (not ended by itself).
  bool WaitKilled();

 private:
  uint32_t pid_ = 0;
  bool reaped_ = true;
};
