#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/temp_dir.h"

namespace {

const ProcessEntry* FindPid(const std::vector<ProcessEntry>& entries, uint32_t pid) {
  for (const ProcessEntry& entry : entries) {
    if (entry.pid == pid) return &entry;
  }
  return nullptr;
}

TEST(ProcessSnapshot, PlaceholderFirstThenFullExecutableNames) {
  TempDir dir;
  // Longer than the kernel's 15-character comm name.
  const std::string name = "qm-sleeper-with-a-long-name-" + std::to_string(getpid());
  SleepingChild child;
  ASSERT_TRUE(child.Start(dir.path(), name));

  std::vector<ProcessEntry> entries;
  ASSERT_TRUE(SnapshotProcesses(entries));
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0].pid, 0u);
  EXPECT_EQ(entries[0].exeName, "");
  const ProcessEntry* found = FindPid(entries, child.pid());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->exeName, name);
  const ProcessEntry* self = FindPid(entries, CurrentProcessId());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->exeName, "platform_posix_tests");
}

// The name comes from what every account may read of every process (the kernel's command name,
// continued from argv[0]), never from the exe link, which the systemd unit's agent cannot read
// for most processes: so the unit and a run by hand match the same names.
TEST(ProcessSnapshot, NamesAsEveryAccountSeesThem) {
  const std::string pid = std::to_string(getpid());
  const struct {
    std::string file;
    std::string argv0;  // empty: the name it is started by
    std::string link;   // started through a symbolic link of this name
    std::string expected;
  } cases[] = {
      {"qmTarget" + pid, "", "qmLink" + pid, "qmLink" + pid},
      {"qmDecoyed" + pid, "decoy", "", "qmDecoyed" + pid},
      {"qm-long-and-lying-" + pid, "decoy", "", "qm-long-and-lyi"},
      {"qm-windows-program-" + pid + ".exe", "C:\\Client\\qm-windows-program-" + pid + ".exe", "",
       "qm-windows-program-" + pid + ".exe"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    SleepingChild child;
    ASSERT_TRUE(child.Start(dir.path(), c.file, c.argv0, c.link)) << c.file;
    std::vector<ProcessEntry> entries;
    ASSERT_TRUE(SnapshotProcesses(entries));
    const ProcessEntry* found = FindPid(entries, child.pid());
    ASSERT_NE(found, nullptr) << c.file;
    EXPECT_EQ(found->exeName, c.expected) << c.file;
  }
}

TEST(ProcessTermination, OtherProcessIsKilled) {
  TempDir dir;
  SleepingChild child;
  ASSERT_TRUE(child.Start(dir.path(), "qm-victim"));
  EXPECT_TRUE(TerminateProcessById(child.pid(), 0));
  EXPECT_TRUE(child.WaitKilled());
  EXPECT_FALSE(TerminateProcessById(0, 0));  // never a process group
}

TEST(ProcessTermination, OwnProcessEndsWithTheExitCode) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TerminateProcessById(CurrentProcessId(), 7);
    _exit(99);  // not reached when the termination works
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ShutdownPrivilege, NothingToDoOnLinux) {
  ShutdownPrivilegeResult result = EnableShutdownPrivilegeOfSelf();
  EXPECT_TRUE(result.tokenOpened);
  EXPECT_TRUE(result.privilegeFound);
  EXPECT_TRUE(result.adjustedCompletely);
}

}  // namespace
