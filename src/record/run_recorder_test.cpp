// The recorder of a run: what it writes, where, and what it makes of the files it finds.
#include "record/run_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cloud/testing/log_capture.h"
#include "platform/own_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "record/run_history.h"
#include "record/run_record_json.h"
#include "record/testing/sample_record.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

RunRecord ReadRecord(const std::string& path) {
  const RecordFile file = ReadRecordFile(path);
  EXPECT_EQ(file.state, RecordFileState::kRead) << path << ": " << file.problem;
  return file.record;
}

std::vector<RunRecord> History(const std::string& directory) {
  RunHistory history;
  Message error;
  EXPECT_TRUE(ReadRunHistory(directory + kHistoryFileName, history, error)) << error;
  return history.runs;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(RunRecorder, WritesTheRunAsItGoesAndKeepsItInTheHistoryAtTheEnd) {
  TempDir dir;
  TempDir state;
  LogCapture log;
  RunRecorder recorder;
  recorder.TaxpayerStarted("ignored before Begin", 0);
  recorder.Begin(dir.path(), state.path(), "5.0.0.5", 77, "quillmark");
  RunRecord written = ReadRecord(dir.File(kLastRunFileName));
  EXPECT_EQ(written.state, RunState::kRunning);
  EXPECT_EQ(written.pid, 77u);
  EXPECT_EQ(written.executable, "quillmark");
  EXPECT_EQ(written.recordFolder, RecordFolderName(dir.path()));
  EXPECT_TRUE(written.taxpayers.empty());

  recorder.TaxpayersFound(2);
  recorder.TaxpayerStarted("91330106MA2H3K7Q5X", 0);
  recorder.ConfigReceived("1");
  recorder.FetchDecision(true);
  recorder.Upload("R1", 1000, false, true);
  recorder.Upload("R2", 2000, true, false);
  recorder.SummaryLine("91330106MA2H3K7Q5X取数上传接口返回错误：超时；");
  recorder.Upload("R2", 2000, true, true);
  recorder.TaxpayerEnded(TaxpayerOutcome::kCollected);
  recorder.TaxpayerStarted("92440300MA5FQ2RT8C", 1);
  recorder.ConfigReceived("0");
  recorder.SummaryLine("92440300MA5FQ2RT8C 未授权: 0，不能取数； ");
  recorder.TaxpayerEnded(TaxpayerOutcome::kNotAuthorised);
  written = ReadRecord(dir.File(kLastRunFileName));
  EXPECT_EQ(written.state, RunState::kRunning);
  ASSERT_EQ(written.taxpayers.size(), 2u) << "each taxpayer's end is written at once";

  recorder.RunLog(RunLogState::kSent);
  recorder.Finish(RunState::kCompleted);
  recorder.Finish(RunState::kStopped, Message::Verbatim("SIGTERM"));  // too late: it had ended
  recorder.TaxpayerStarted("after the end", 0);

  written = ReadRecord(dir.File(kLastRunFileName));
  EXPECT_EQ(written.state, RunState::kCompleted);
  EXPECT_FALSE(written.ended.empty());
  EXPECT_EQ(written.failures, 2);
  EXPECT_EQ(written.runLog, RunLogState::kSent);
  EXPECT_TRUE(written.fileProblems.empty());
  ASSERT_EQ(written.taxpayers.size(), 2u);
  const TaxpayerRecord& a = written.taxpayers[0];
  EXPECT_EQ(a.outcome, TaxpayerOutcome::kTasksFailed) << "a refused upload is a failure";
  EXPECT_EQ(a.tasksDone, 2);
  EXPECT_EQ(a.uploadsRefused, 1);
  EXPECT_EQ(a.bytesUploaded, 3000);
  EXPECT_EQ(a.uploadsCompressed, 1);
  EXPECT_TRUE(a.authorised);
  const TaxpayerRecord& b = written.taxpayers[1];
  EXPECT_FALSE(b.authorised);
  EXPECT_EQ(b.authData, "0");
  EXPECT_EQ(b.summaryLines, std::vector<std::string>{"92440300MA5FQ2RT8C 未授权: 0，不能取数； "});
  // The copy in the agent's state folder is the same record.
  EXPECT_EQ(RunRecordLine(ReadRecord(state.File(kLastRunFileName))), RunRecordLine(written));

  const std::vector<RunRecord> history = History(dir.path());
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(RunRecordLine(history[0]), RunRecordLine(written));

  const std::vector<std::string> expected = {
      "run start, version 5.0.0.5, pid 77",
      "upload of rule R1 for 91330106MA2H3K7Q5X: 1000 bytes, not compressed, accepted",
      "upload of rule R2 for 91330106MA2H3K7Q5X: 2000 bytes, compressed, not accepted",
      "upload of rule R2 for 91330106MA2H3K7Q5X: 2000 bytes, compressed, accepted",
      "taxpayer 91330106MA2H3K7Q5X machine 0: tasks failed, 2 tasks done, 0 failed, 1 upload "
      "refused, 3000 bytes uploaded (1 compressed)",
      "taxpayer 92440300MA5FQ2RT8C machine 1: not authorised (authData \"0\")",
      "run log sent to the log service",
  };
  ASSERT_GE(log.lines().size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(log.lines()[i], expected[i]);
  EXPECT_EQ(log.lines()[expected.size()].rfind("run end: completed with 2 failures; 2 taxpayers, "
                                               "2 tasks done, 0 failed, 1 upload refused, 3000 "
                                               "bytes uploaded (1 compressed), run log sent, ",
                                               0),
            0u)
      << log.lines()[expected.size()];
}

TEST(RunRecorder, KeepsTheRecordSmallWhateverTheRunSays) {
  RunRecorder recorder;
  recorder.Begin("", "", "5.0.0.5", 1, "quillmark");
  // A folder name with bytes that are no text of the system's code page becomes UTF-8 all the
  // same (on Linux, where that code page is UTF-8, the bad bytes are replaced).
  recorder.TaxpayerStarted(
      "\xFF\xFE"
      "91330106MA2H3K7Q5X",
      0);
  recorder.ConfigReceived(std::string(5000, '1'));
  const std::string longLine = std::string(10000, 'x') + "；";
  for (size_t i = 0; i < kMaxSummaryLines + 5; ++i) recorder.SummaryLine(longLine);
  for (int t = 0; t < 10; ++t) {
    recorder.TaxpayerStarted("T" + std::to_string(t), 0);
    for (size_t i = 0; i < kMaxSummaryLines; ++i) recorder.SummaryLine("line；");
  }
  const RunRecord r = recorder.Snapshot();
  EXPECT_TRUE(IsUtf8(r.taxpayers[0].taxNo)) << r.taxpayers[0].taxNo;
  EXPECT_LE(r.taxpayers[0].authData.size(), kMaxRecordTextBytes);
  EXPECT_EQ(r.failures, static_cast<int64_t>(kMaxSummaryLines * 11 + 5));
  ASSERT_EQ(r.taxpayers[0].summaryLines.size(), kMaxSummaryLines);
  EXPECT_LE(r.taxpayers[0].summaryLines[0].size(), kMaxRecordTextBytes);
  EXPECT_EQ(r.taxpayers[0].summaryLinesOmitted, 5);
  size_t kept = 0;
  int64_t omitted = 0;
  for (const TaxpayerRecord& t : r.taxpayers) {
    kept += t.summaryLines.size();
    omitted += t.summaryLinesOmitted;
  }
  EXPECT_EQ(kept, kMaxRunSummaryLines);
  EXPECT_EQ(static_cast<int64_t>(kept) + omitted, r.failures);
  EXPECT_LT(RunRecordFileText(r).size(), size_t{200} << 10);
}

// A record left "running" belongs to a run that never ended, whichever process id the new run
// has: the id of a process that is gone, or the new run's own (ids come back after a restart).
TEST(RunRecorder, ARunLeftRunningGoesToTheHistoryAsUnfinished) {
  if (!AgentProcess::Supported()) GTEST_SKIP() << "no child processes on this platform";
  AgentProcess gone;
  TempDir scratch;
  ASSERT_TRUE(gone.Start("/bin/true", {}, scratch.path(), scratch.File("true.out")));
  int status = -1;
  ASSERT_TRUE(gone.Wait(10000, status));
  for (const uint32_t leftBy : {gone.pid(), CurrentProcessId()}) {
    SCOPED_TRACE(leftBy);
    TempDir dir;
    RunRecord left = SampleRecord();
    left.state = RunState::kRunning;
    left.ended.clear();
    left.pid = leftBy;
    ASSERT_TRUE(WriteFileBytes(dir.File(kLastRunFileName), RunRecordFileText(left)));

    RunRecorder recorder;
    recorder.Begin(dir.path(), "", "5.0.0.5", CurrentProcessId(), "quillmark");
    const std::vector<RunRecord> history = History(dir.path());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].state, RunState::kUnfinished);
    EXPECT_EQ(history[0].pid, leftBy);
    EXPECT_EQ(ReadRecord(dir.File(kLastRunFileName)).state, RunState::kRunning);
  }
}

TEST(RunRecorder, ADamagedRecordIsSetAsideKeptAndNamedInTheNewOne) {
  const std::string good = RunRecordFileText(SampleRecord());
  std::string newer = good;
  newer.replace(newer.find("\"format\" : 3"), 12, "\"format\" : 9");
  const struct {
    const char* name;
    std::string contents;  // empty: a folder
    const char* problem;
  } cases[] = {
      {"nested", std::string(2000, '[') + std::string(2000, ']'), "was damaged (not JSON (nested"},
      {"not UTF-8", "{\"format\":2,\"version\":\"\xB0\xE6\"}", "was damaged (member \"version\""},
      {"too large", std::string(kLastRunFileLimit + 1, ' '), "was damaged (larger than"},
      {"a folder", "", "was damaged (not a regular file)"},
      {"newer", newer, "was written by a newer version of Quillmark (record format 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir state;
    const std::string path = dir.File(kLastRunFileName);
    if (c.contents.empty()) {
      std::filesystem::create_directory(path);
    } else {
      ASSERT_TRUE(WriteFileBytes(path, c.contents));
    }
    LogCapture log;
    RunRecorder recorder;
    recorder.Begin(dir.path(), state.path(), "5.0.0.5", CurrentProcessId(), "quillmark");
    const RunRecord written = ReadRecord(path);
    ASSERT_EQ(written.fileProblems.size(), 1u);
    const std::string& problem = written.fileProblems[0];
    EXPECT_TRUE(Contains(problem, c.problem)) << problem;
    const size_t at = problem.rfind("; set aside as ");
    ASSERT_NE(at, std::string::npos) << problem;
    const std::string aside = problem.substr(at + 15);
    if (c.contents.empty()) {
      EXPECT_TRUE(std::filesystem::is_directory(aside)) << aside;
    } else {
      EXPECT_EQ(std::filesystem::file_size(aside), c.contents.size()) << aside;
    }
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines().back(), problem);
  }
}

TEST(RunRecorder, ARecordThatCannotBeWrittenIsToldByItsCopy) {
  TempDir root;
  TempDir state;
  // A file where the folder should be: as unusable as a read-only folder, even for root.
  ASSERT_TRUE(WriteFileBytes(root.File("log"), "not a folder"));
  const std::string unwritable = root.File("log") + kPathSeparator;
  LogCapture log;
  RunRecorder recorder;
  recorder.Begin(unwritable, state.path(), "5.0.0.5", CurrentProcessId(), "quillmark");
  recorder.TaxpayersFound(0);
  recorder.Finish(RunState::kCompleted);

  const RunRecord copy = ReadRecord(state.File(kLastRunFileName));
  EXPECT_EQ(copy.state, RunState::kCompleted);
  ASSERT_EQ(copy.fileProblems.size(), 2u);
  EXPECT_TRUE(Contains(copy.fileProblems[0],
                       "the run record " + unwritable + kLastRunFileName + " cannot be written ("))
      << copy.fileProblems[0];
  EXPECT_TRUE(Contains(copy.fileProblems[0], "; its copy is ")) << copy.fileProblems[0];
  EXPECT_TRUE(Contains(copy.fileProblems[1], "the run history ")) << copy.fileProblems[1];
  // Reported once each, not at every write.
  size_t reported = 0;
  for (const std::string& line : log.lines())
    reported += Contains(line, "cannot be written") ? 1 : 0;
  EXPECT_EQ(reported, 2u);

  const LatestRecord latest = ReadLatestRecord(unwritable, state.path());
  EXPECT_TRUE(latest.known);
  EXPECT_TRUE(latest.fromCopy);
  EXPECT_EQ(latest.record.state, RunState::kCompleted);
  // The copy of another record folder (another installation) is no record of this one.
  TempDir other;
  EXPECT_FALSE(ReadLatestRecord(other.path(), state.path()).known);
}

TEST(RunRecorder, APauseIsInTheRecordWhileItLastsAndLoggedWhenItEnds) {
  TempDir dir;
  LogCapture log;
  RunRecorder recorder;
  recorder.Begin(dir.path(), "", "5.0.0.5", 1, "quillmark");
  recorder.TaxpayerStarted("91330106MA2H3K7Q5X", 0);
  recorder.PauseBegan("notepad.exe");
  RunRecord written = ReadRecord(dir.File(kLastRunFileName));
  EXPECT_EQ(written.waitingFor, "notepad.exe");
  int64_t since = 0;
  EXPECT_TRUE(ParseUtcText(written.waitingSince, since)) << written.waitingSince;
  recorder.StillPaused();
  recorder.PauseEnded();
  written = ReadRecord(dir.File(kLastRunFileName));
  EXPECT_TRUE(written.waitingFor.empty());
  EXPECT_EQ(log.lines().back(),
            "pause over: notepad.exe no longer runs, the tasks go on after 0 s");
}

TEST(RunRecorder, ARunWithoutTaxpayersIsNoSuccess) {
  RunRecorder recorder;
  recorder.Begin("", "", "5.0.0.5", 1, "quillmark");
  recorder.TaxpayersFound(0);
  recorder.NoTaxpayerFound(Message(TextId::kNoClientRegistered));
  recorder.RunLog(RunLogState::kNotNeeded);
  recorder.Finish(RunState::kCompleted);
  const RunRecord r = recorder.Snapshot();
  EXPECT_EQ(r.state, RunState::kNoTaxpayer);
  EXPECT_EQ(r.reason.rfind("no invoicing client is registered (App Paths ", 0), 0u) << r.reason;
  // The reason for people in any language, as a later --status reads it back.
  RunRecord back;
  Message error;
  ASSERT_TRUE(ParseRunRecord(RunRecordFileText(r), back, error)) << error;
  EXPECT_EQ(back.reasonMessage.In(Language::kChinese).rfind("没有注册开票软件", 0), 0u)
      << back.reasonMessage.In(Language::kChinese);
}

TEST(RunRecorder, AStartThatFoundAnotherAgentLeavesAHistoryEntryOnly) {
  TempDir dir;
  RunRecord running = SampleRecord();
  running.state = RunState::kRunning;
  running.pid = 999;
  running.recordFolder = RecordFolderName(dir.path());
  const std::string lastRun = RunRecordFileText(running);
  ASSERT_TRUE(WriteFileBytes(dir.File(kLastRunFileName), lastRun));
  LogCapture log;
  RecordAnotherAgentRunning(dir.path(), "", "5.0.0.5", 1000);
  std::string text;
  Message error;
  ASSERT_EQ(ReadOwnFile(dir.File(kLastRunFileName), kLastRunFileLimit, text, error),
            OwnFileStatus::kOk);
  EXPECT_EQ(text, lastRun);
  const std::vector<RunRecord> history = History(dir.path());
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].state, RunState::kAnotherAgentRunning);
  EXPECT_EQ(history[0].reason, "999");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0],
            "another agent is running (process 999), this start (pid 1000) ends at once");
}

}  // namespace
