#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/testing/win32_test_support.h"

namespace {

TEST(Process, SnapshotFindsAChildByItsExecutableName) {
  TemporaryFolder folder;
  // A copy of the test program under a name of its own, so the walk cannot confuse it.
  std::wstring copy = folder.path() + L"qmwalkchild.exe";
  ASSERT_TRUE(CopyFileW(TestProgramPath().c_str(), copy.c_str(), FALSE));
  ChildProcess child({L"wait"}, copy);
  ASSERT_TRUE(child.started());

  std::vector<ProcessEntry> entries;
  ASSERT_TRUE(SnapshotProcesses(entries));
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0].pid, 0u) << "the first entry stands for the idle process";
  auto found = std::find_if(entries.begin(), entries.end(),
                            [&](const ProcessEntry& e) { return e.pid == child.pid(); });
  ASSERT_NE(found, entries.end());
  EXPECT_EQ(found->exeName, "qmwalkchild.exe");
  auto self = std::find_if(entries.begin(), entries.end(),
                           [](const ProcessEntry& e) { return e.pid == GetCurrentProcessId(); });
  ASSERT_NE(self, entries.end());
  EXPECT_EQ(self->exeName, "platform_win32_tests.exe");
}

TEST(Process, TerminateEndsAnotherProcessWithTheGivenCode) {
  ChildProcess child({L"wait"});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(TerminateProcessById(child.pid(), 7));
  EXPECT_EQ(child.Wait(), 7u);
  EXPECT_FALSE(TerminateProcessById(0xFFFFFFF0u, 0)) << "no such process";
}

TEST(Process, TerminatingItselfDoesNotReturn) {
  ChildProcess child({L"terminate-self"});
  EXPECT_EQ(child.Wait(), 9u);  // 5 would mean the call returned
}

// The end of the agent whatever its file is called: this test program is not named Quillmark.exe.
TEST(Process, EndingItsOwnProcessNeedsNoName) {
  ChildProcess child({L"end-own-process"});
  EXPECT_EQ(child.Wait(), 11u);  // 5 would mean the call returned
}

TEST(Process, ShutdownPrivilegeStepsSucceedForAnAdministrator) {
  ShutdownPrivilegeResult result = EnableShutdownPrivilegeOfSelf();
  EXPECT_TRUE(result.tokenOpened);
  EXPECT_TRUE(result.privilegeFound);
  EXPECT_TRUE(result.adjustedCompletely);
}

}  // namespace
