#include "testsupport/child_process.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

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
  // posix_spawn returns once the new program is mapped, a moment before the kernel gives the
  // process its new command name and arguments: wait for both, so that a snapshot taken right
  // away sees the child as it runs.
  const std::string started = linkName.empty() ? fileName : linkName;
  const std::string expected[] = {started.substr(0, 15) + "\n", name + '\0' + seconds + '\0'};
  const std::string proc = "/proc/" + std::to_string(pid) + "/";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::ifstream comm(proc + "comm");
    std::ifstream commandLine(proc + "cmdline");
    const std::string seen[] = {
        std::string(std::istreambuf_iterator<char>(comm), std::istreambuf_iterator<char>()),
        std::string(std::istreambuf_iterator<char>(commandLine), std::istreambuf_iterator<char>())};
    if (seen[0] == expected[0] && seen[1] == expected[1]) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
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
