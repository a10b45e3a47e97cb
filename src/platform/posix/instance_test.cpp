#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// The result of AcquireInstanceGuard(name) in a forked child, as its exit code.
int AcquireInChild(const std::string& name) {
  pid_t pid = fork();
  if (pid == 0) _exit(static_cast<int>(AcquireInstanceGuard(name)));
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string UniqueName(const char* tag) {
  return std::string("Global\\QuillmarkTest") + tag + std::to_string(getpid());
}

TEST(InstanceGuard, SecondProcessSeesTheHolder) {
  const std::string name = UniqueName("Held");
  ASSERT_EQ(AcquireInstanceGuard(name), InstanceGuardResult::kAcquired);
  EXPECT_EQ(AcquireInChild(name), static_cast<int>(InstanceGuardResult::kAlreadyRunning));
  EXPECT_EQ(AcquireInstanceGuard(name), InstanceGuardResult::kAlreadyRunning);
}

TEST(InstanceGuard, ReleasedWhenTheHolderEnds) {
  const std::string name = UniqueName("Released");
  EXPECT_EQ(AcquireInChild(name), static_cast<int>(InstanceGuardResult::kAcquired));
  EXPECT_EQ(AcquireInstanceGuard(name), InstanceGuardResult::kAcquired);
}

}  // namespace
