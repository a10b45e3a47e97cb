#include "app/process_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/child_process.h"
#include "testsupport/temp_dir.h"

namespace {

class RunningChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SleepingChild::Supported()) GTEST_SKIP() << "no program to run as a child";
    ASSERT_TRUE(child_.Start(dir_.path(), name_));
  }

  TempDir dir_;
  // Unique per test process, so other processes on the machine cannot match.
  const std::string name_ = "qmUtilSleeper" + std::to_string(CurrentProcessId()) + "x";
  SleepingChild child_;
};

TEST_F(RunningChildTest, RunningIsAPrefixTestThatRespectsCase) {
  EXPECT_TRUE(IsProcessRunning(name_));
  EXPECT_TRUE(IsProcessRunning(name_.substr(0, name_.size() - 1)));
  EXPECT_FALSE(IsProcessRunning("QMUTILSLEEPER" + name_.substr(13)));
  EXPECT_FALSE(IsProcessRunning(name_ + "y"));
  EXPECT_TRUE(IsProcessRunning(""));  // matches the first compared entry
}

TEST_F(RunningChildTest, FindProcessIdNeedsTheWholeName) {
  std::vector<ProcessEntry> snapshot;
  ASSERT_TRUE(SnapshotProcesses(snapshot));
  EXPECT_EQ(FindProcessIdByName(name_, snapshot), child_.pid());
  EXPECT_EQ(FindProcessIdByName(name_.substr(0, name_.size() - 1), snapshot), 0u);
}

TEST_F(RunningChildTest, TerminateByNameEndsTheProcess) {
  EXPECT_TRUE(TerminateProcessByName(name_));
  EXPECT_TRUE(child_.WaitKilled());
  EXPECT_FALSE(IsProcessRunning(name_));
  EXPECT_TRUE(TerminateProcessByName(name_));  // no such process any more
}

TEST(FindProcessIdByName, ComparesTheFirstEntryToo) {
  const std::vector<ProcessEntry> snapshot = {{4, "first"}, {8, "second"}, {9, "second"}};
  EXPECT_EQ(FindProcessIdByName("first", snapshot), 4u);
  EXPECT_EQ(FindProcessIdByName("second", snapshot), 8u);
  EXPECT_EQ(FindProcessIdByName("Second", snapshot), 0u);
  EXPECT_EQ(FindProcessIdByName("third", {}), 0u);
}

TEST(ProcessUtils, MissingNameIsNotRunningAndNeedsNoTermination) {
  const std::string missing = "qmNoSuchProcess" + std::to_string(CurrentProcessId());
  EXPECT_FALSE(IsProcessRunning(missing));
  EXPECT_TRUE(TerminateProcessByName(missing));
}

TEST(TerminateSelf, EndsItsOwnProcessWhateverItIsCalledAndNeverAnother) {
  if (!SleepingChild::Supported()) GTEST_SKIP() << "no program to run as a child";
  TempDir dir;
  SleepingChild other;
  ASSERT_TRUE(other.Start(dir.path(), kAgentExecutableName));
  // This test program is not named like the agent (as a renamed copy is not): its own process
  // ends all the same, by its id, with status 0.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TerminateSelf(), ::testing::ExitedWithCode(0), "ending it by its id");
  EXPECT_TRUE(IsProcessRunning(kAgentExecutableName)) << "another process of the agent's name";
}

}  // namespace
