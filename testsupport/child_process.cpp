#include "testsupport/child_process.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::string SleepProgram() {
  for (const char* candidate : {"/bin/sleep", "/usr/bin/sleep"}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::string();
}

}  // namespace

bool SleepingChild::Supported() { return !SleepProgram().empty(); }

bool SleepingChild::Start(const std::string& folder, const std::string& fileName,
                          const std::string& argv0, const std::string& linkName) {
  std::string path = folder + fileName;
  std::error_code error;
  if (!std::filesystem::copy_file(SleepProgram(), path, error)) return false;
  if (!linkName.empty()) {
    std::filesystem::create_symlink(fileName, folder + linkName, error);
    if (error) return false;
    path = folder + linkName;
  }
  std::string name = !argv0.empty() ? argv0 : !linkName.empty() ? linkName : fileName;
  std::string seconds = "60";
  char* argv[] = {&name[0], &seconds[0], nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  pid_ = static_cast<uint32_t>(pid);
  reaped_ = false;
  return true;
}

bool SleepingChild::WaitKilled() {
  if (reaped_) return false;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(static_cast<pid_t>(pid_), &status, 0);
  } while (result < 0 && errno == EINTR);
  reaped_ = true;
  return result > 0 && WIFSIGNALED(status);
}

SleepingChild::~SleepingChild() {
  if (reaped_) return;
  kill(static_cast<pid_t>(pid_), SIGKILL);
  WaitKilled();
}

#else  // No sleep program to copy on Windows yet; the tests that need one skip there.

bool SleepingChild::Supported() { return false; }
bool SleepingChild::Start(const std::string&, const std::string&, const std::string&,
                          const std::string&) {
  return false;
}
bool SleepingChild::WaitKilled() { return false; }
SleepingChild::~SleepingChild() = default;

#endif
