#include "platform/shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// Runs the shell in a forked child whose initialisation sends `signal` from another thread (the
// way the worker thread would see it); the child's exit code tells what happened.
int ShellExitCodeAfter(int signal) {
  pid_t pid = fork();
  if (pid == 0) {
    bool initialised = false;
    Message command;
    int result = RunHostShell(
        [&] {
          initialised = true;
          std::thread([signal] { kill(getpid(), signal); }).detach();
        },
        &command);
    const bool named = command.English() == (signal == SIGINT ? "SIGINT" : "SIGTERM");
    _exit(initialised && result == 0 && named ? 42 : 1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(HostShell, ReturnsZeroAfterInitialisationOnInterruptOrTerminate) {
  EXPECT_EQ(ShellExitCodeAfter(SIGTERM), 42);
  EXPECT_EQ(ShellExitCodeAfter(SIGINT), 42);
}

}  // namespace
