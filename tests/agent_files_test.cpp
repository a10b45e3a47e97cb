// The built agent and its own files: whatever state the log folder is in (unusable, full, with
// damaged or planted files), the run collects, says what went wrong where the administrator looks,
// and `--status` never passes an older run off as the last one. And the agent ends after its run
// whatever its executable is called. scripts/test-windows runs them against Quillmark.exe under
// Wine too (testing/agent_launcher.h).
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/instance.h"
#include "platform/process.h"
#include "record/record_files.h"
#include "tests/testing/agent_sandbox.h"
#include "tests/testing/held_local_client.h"
#include "testsupport/child_process.h"
#include "testsupport/small_disk.h"
#include "testsupport/write_file.h"

namespace {

using sandbox::CloudAnswer;
using sandbox::CloudInterface;

bool IsRunning(uint32_t pid) {
  std::vector<ProcessEntry> processes;
  if (!SnapshotProcesses(processes)) return false;
  for (const ProcessEntry& entry : processes) {
    if (entry.pid == pid) return true;
  }
  return false;
}
namespace fs = std::filesystem;

class AgentFilesTest : public AgentSandboxTest {
 protected:
  void SetUp() override {
    AgentSandboxTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    AddTaxpayer(kTaxA);
    cloud_->SetDefault(CloudInterface::kFetchDecision, kTaxA,
                       CloudAnswer::Success(Batch({Task("R1", "/api/invoice/sales")})));
  }
  std::string LogFolder() const { return install_ + "log/"; }
  // The copy of the record in the agent's state folder, as the agent names it.
  std::string CopyOfTheRecord() const {
    return launcher_->IsWindows() ? std::string("C:\\ProgramData\\Quillmark\\") + kLastRunFileName
                                  : AgentStateFolder(false) + kLastRunFileName;
  }
  size_t Uploads() const { return cloud_->Exchanges(CloudInterface::kResultUpload).size(); }
};

// The whole log folder cannot be used (here a file stands at its name, as a read-only folder
// would behave): the run collects all the same, with its log lines on standard error (Linux), and
// the record's copy in the agent's state folder tells the run.
TEST_F(AgentFilesTest, WithoutAUsableLogFolderTheRunCollectsAndSaysSo) {
  ASSERT_TRUE(WriteFileBytes(install_ + "log", "not a folder"));

  EXPECT_EQ(RunToEnd(), 0);

  EXPECT_EQ(Uploads(), 1u);
  if (!launcher_->IsWindows()) {  // a GUI program's standard error goes nowhere
    const std::string output = ReadFileBytes(root_.File("agent.out"));
    for (const std::string& line : std::vector<std::string>{
             "quillmark: the log file " + LogFolder() + "quillmark.log cannot be opened (",
             "] run end: completed without a failure; 1 taxpayer, 1 task done",
             "the run record " + LogFolder() + kLastRunFileName + " cannot be written (",
         }) {
      EXPECT_TRUE(Contains(output, line)) << line << " missing in:\n" << output;
    }
  }
  std::string status;
  EXPECT_EQ(Status({"--brief"}, status), 1) << status;
  EXPECT_EQ(status.rfind("Quillmark: the last run completed without a failure, ended ", 0), 0u)
      << status;
  // Why it could not be written, in the system's words (Linux: not a folder; Windows: missing).
  EXPECT_TRUE(Contains(status, "; the run record could not be written (" +
                                   launcher_->AgentPath(LogFolder()) + kLastRunFileName))
      << status;
  EXPECT_TRUE(Contains(status, "; this is its copy " + CopyOfTheRecord())) << status;
}

// The disk fills while the run uploads: the main record stops where the disk did, the copy goes
// on to the end, and --status tells the end with the reason.
TEST_F(AgentFilesTest, ADiskThatFillsDuringTheRunLeavesNoFalseStory) {
  fs::create_directories(LogFolder());
  SmallDisk disk;
  if (!disk.Mount(LogFolder(), 256 << 10)) GTEST_SKIP() << "no file system can be mounted here";
  HeldLocalClient held;
  ASSERT_TRUE(held.Start());
  UseLocalClient(held.Url());
  AgentProcess agent;
  StartAgent(agent);
  ASSERT_TRUE(held.WaitForRequest());
  ASSERT_TRUE(disk.Fill());
  held.Release();
  int exitCode = -1;
  ASSERT_TRUE(agent.Wait(runTimeoutMs_, exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Uploads(), 1u);

  const RecordFile main = ReadRecordFile(LogFolder() + kLastRunFileName);
  ASSERT_EQ(main.state, RecordFileState::kRead) << main.problem;
  EXPECT_EQ(main.record.state, RunState::kRunning) << "the last write that fitted";

  std::string status;
  EXPECT_EQ(Status({"--json"}, status), 1) << status;
  Json::Value report;
  ASSERT_TRUE(Json::Reader().parse(status, report)) << status;
  EXPECT_EQ(report["recordSource"], "copy");
  EXPECT_EQ(report["lastRun"]["state"], "completed");
  EXPECT_EQ(report["lastRun"]["taxpayers"][0]["tasksDone"], 1);
  ASSERT_EQ(report["notes"].size(), 1u);
  EXPECT_TRUE(Contains(report["notes"][0].asString(),
                       "the run record could not be written (" + launcher_->AgentPath(LogFolder()) +
                           kLastRunFileName +
                           " tells an earlier state of the runs); this is its copy " +
                           CopyOfTheRecord()))
      << report["notes"][0].asString();
  ASSERT_FALSE(report["lastRun"]["fileProblems"].empty());
  const std::string problem = report["lastRun"]["fileProblems"][0].asString();
  EXPECT_TRUE(Contains(problem, launcher_->IsWindows() ? "cannot be written (" : "No space left"))
      << problem;
  if (!launcher_->IsWindows()) {
    EXPECT_TRUE(Contains(ReadFileBytes(root_.File("agent.out")),
                         "quillmark: the run record " + LogFolder() + kLastRunFileName +
                             " cannot be written (cannot "));
  }
}

// Damaged and planted files among the agent's own: each is set aside and kept, the run collects,
// and the record names what was set aside.
TEST_F(AgentFilesTest, FilesThatCannotBeUsedAreSetAsideAndTheRunCollects) {
  const std::string log = LogFolder();
  const struct {
    const char* name;
    const char* file;  // in the log folder
    bool link;         // a link to a file outside, else `contents` (empty: a folder)
    std::string contents;
  } cases[] = {
      {"deeply nested record", kLastRunFileName, false,
       std::string(2000, '[') + std::string(2000, ']')},
      {"record of another encoding", kLastRunFileName, false,
       "{\"format\":2,\"version\":\"\xB0\xE6\xB1\xBE\"}"},
      {"folder at the record's name", kLastRunFileName, false, ""},
      {"folder at the history's name", kHistoryFileName, false, ""},
      {"folder at the log's name", "quillmark.log", false, ""},
      {"link at the record's name", kLastRunFileName, true, ""},
      {"link at the history's name", kHistoryFileName, true, ""},
      {"link at the log's name", "quillmark.log", true, ""},
  };
  const std::string outside = root_.File("outside.txt");
  for (const auto& c : cases) {
    if (c.link && launcher_->IsWindows()) continue;  // Wine follows the links of Linux unseen
    SCOPED_TRACE(c.name);
    fs::remove_all(log);
    fs::create_directories(log);
    ASSERT_TRUE(WriteFileBytes(outside, "not the agent's\n"));
    const std::string path = log + c.file;
    if (c.link) {
      fs::create_symlink(outside, path);
    } else if (c.contents.empty()) {
      fs::create_directory(path);
    } else {
      ASSERT_TRUE(WriteFileBytes(path, c.contents));
    }
    const size_t uploadsBefore = Uploads();

    EXPECT_EQ(RunToEnd(), 0);

    EXPECT_EQ(Uploads(), uploadsBefore + 1);
    EXPECT_EQ(ReadFileBytes(outside), "not the agent's\n") << "nothing written through a link";
    std::vector<std::string> aside;
    for (const fs::directory_entry& entry : fs::directory_iterator(log)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(std::string(c.file) + ".damaged-", 0) == 0) aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 1u) << "set aside and kept";
    const RunRecord record = LastRun();
    EXPECT_EQ(record.state, RunState::kCompleted);
    ASSERT_EQ(record.fileProblems.size(), 1u);
    EXPECT_TRUE(Contains(record.fileProblems[0], "set aside as ")) << record.fileProblems[0];
    EXPECT_TRUE(Contains(record.fileProblems[0], aside[0])) << record.fileProblems[0];
    std::string status;
    EXPECT_EQ(Status({}, status), 0) << status;
    EXPECT_TRUE(Contains(status, "\n  agent file problem: ")) << status;
  }
}

// A renamed copy or an alias link: the agent ends after its run all the same (it would keep the
// single-instance guard otherwise), and never ends another process of the shipped name.
TEST_F(AgentFilesTest, ItsOwnProcessEndsWhateverTheExecutableIsCalled) {
  // Another process of the shipped name (on this system, so only for the Linux agent).
  SleepingChild other;
  const bool withOther = SleepingChild::Supported() && !launcher_->IsWindows();
  if (withOther) {
    fs::create_directories(root_.File("elsewhere"));
    ASSERT_TRUE(other.Start(root_.File("elsewhere/"), "quillmark"));
  }
  const std::string copy = install_ + (launcher_->IsWindows() ? "Quillmark-copy.exe" : "qm-copy");
  fs::copy_file(agent_, copy);
  std::vector<std::string> started = {copy};
  if (!launcher_->IsWindows()) {
    fs::create_symlink(agent_, install_ + "qm");
    started.push_back(install_ + "qm");
  }
  for (const std::string& program : started) {
    SCOPED_TRACE(program);
    AgentProcess agent;
    StartAgent(agent, "renamed.out", program);
    ASSERT_FALSE(HasFatalFailure());
    int exitCode = -1;
    ASSERT_TRUE(agent.Wait(runTimeoutMs_, exitCode)) << "the agent did not end";
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(LastRun().state, RunState::kCompleted);
    EXPECT_TRUE(Contains(Log(), "TerminateSelf: this process is ")) << Log();
  }
  EXPECT_EQ(Uploads(), started.size());
  if (withOther) {
    EXPECT_TRUE(IsRunning(other.pid())) << "another process of the agent's name";
  }
}

TEST_F(AgentFilesTest, ARunThatFindsNoTaxpayerFailsTheStatus) {
  fs::remove_all(root_.File("client/Bin/") + kTaxA + ".0");

  EXPECT_EQ(RunToEnd(), 0);

  EXPECT_TRUE(cloud_->Exchanges().empty());
  std::string status;
  EXPECT_EQ(Status({"--brief"}, status), 1) << status << ReadFileBytes(root_.File("agent.out"));
  EXPECT_EQ(status.rfind("Quillmark: the last run found no taxpayer, nothing was collected: no "
                         "taxpayer folder (tax number.machine number) in ",
                         0),
            0u)
      << status;
}

}  // namespace
