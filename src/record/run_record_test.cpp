#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/testing/log_capture.h"
#include "platform/file_read.h"
#include "platform/file_write.h"
#include "platform/process.h"
#include "record/run_history.h"
#include "record/run_record_json.h"
#include "record/run_recorder.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

RunRecord SampleRecord() {
  RunRecord r;
  r.version = "5.0.0.5";
  r.pid = 4242;
  r.started = "2026-12-16T09:30:00Z";
  r.ended = "2026-12-16T09:31:05Z";
  r.durationSeconds = 65;
  r.state = RunState::kCompleted;
  r.taxpayersFound = 2;
  TaxpayerRecord a;
  a.taxNo = "91330106MA2H3K7Q5X";
  a.outcome = TaxpayerOutcome::kTasksFailed;
  a.configReceived = a.authorised = true;
  a.authData = "1";
  a.fetchDecisionAsked = a.fetchDecisionReceived = true;
  a.tasksDone = 2;
  a.tasksFailed = 1;
  a.bytesUploaded = 123456;
  a.uploadsCompressed = 1;
  a.summaryLines = {"91330106MA2H3K7Q5X 请求中台错误： 超时；"};
  a.summaryLinesOmitted = 3;
  TaxpayerRecord b;
  b.taxNo = "92440300MA5FQ2RT8C";
  b.machineNo = 1;
  b.outcome = TaxpayerOutcome::kNotAuthorised;
  b.configReceived = true;
  b.authData = "0";
  r.taxpayers = {a, b};
  r.failures = 4;
  r.runLog = RunLogState::kSent;
  return r;
}

TEST(RunRecord, JsonKeepsEveryFieldAndTheChineseTextsUnescaped) {
  const RunRecord r = SampleRecord();
  const std::string text = RunRecordFileText(r);
  EXPECT_NE(text.find("请求中台错误"), std::string::npos) << text;
  EXPECT_EQ(RunRecordLine(r).find('\n'), RunRecordLine(r).size() - 1);

  RunRecord back;
  std::string error;
  ASSERT_TRUE(ParseRunRecord(text, back, error)) << error;
  EXPECT_EQ(RunRecordFileText(back), text);
  EXPECT_EQ(back.taxpayers[0].summaryLinesOmitted, 3);
  EXPECT_EQ(back.taxpayers[1].outcome, TaxpayerOutcome::kNotAuthorised);
  EXPECT_FALSE(back.taxpayers[1].fetchDecisionAsked);
}

TEST(RunRecord, AReaderRefusesWhatIsNotARecordAndSaysWhy) {
  const std::string good = RunRecordLine(SampleRecord());
  auto with = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "not JSON"},
      {good.substr(0, good.size() / 2), "not JSON"},
      {"[1]", "not a JSON object"},
      {with("\"format\":1", "\"format\":2"), "format 2 is not 1"},
      {with("\"state\":\"completed\"", "\"state\":\"fine\""), "\"state\" is not a known name"},
      {with("\"pid\":4242", "\"pid\":-1"), "\"pid\" is not in range"},
      {with("\"started\":\"2026-12-16T09:30:00Z\"", "\"started\":\"yesterday\""),
       "\"started\" is not a UTC time"},
      {with("\"tasksDone\":2", "\"tasksDone\":\"2\""),
       "\"taxpayers[0].tasksDone\" is not a whole number"},
      {with("\"summaryLines\":[", "\"summaryLines\":[1,"),
       "\"taxpayers[0].summaryLines\" is not an array of texts"},
  };
  for (const auto& c : cases) {
    RunRecord record;
    std::string error;
    EXPECT_FALSE(ParseRunRecord(c.text, record, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error << " for " << c.text;
  }
}

TEST(RunRecord, UtcTextsRoundTripAndBadOnesAreRefused) {
  for (int64_t seconds : {int64_t{0}, int64_t{951782400} /* 2000-02-29 */, int64_t{1797417000}}) {
    int64_t back = -1;
    ASSERT_TRUE(ParseUtcText(UtcText(seconds), back)) << UtcText(seconds);
    EXPECT_EQ(back, seconds);
  }
  EXPECT_EQ(UtcText(951782400), "2000-02-29T00:00:00Z");
  int64_t ignored;
  for (const char* bad : {"2026-12-16 09:30:00Z", "2026-13-01T00:00:00Z", "2026-12-16T09:30:00",
                          "2026-12-16T24:00:00Z", "２026-12-16T09:30:00Z"}) {
    EXPECT_FALSE(ParseUtcText(bad, ignored)) << bad;
  }
}

TEST(RunHistory, KeepsTheNewestRunsWithinBothBoundsAndSkipsDamagedLines) {
  TempDir dir;
  const std::string path = dir.File("runs.jsonl");
  std::string error;
  RunRecord r = SampleRecord();
  for (uint32_t pid = 1; pid <= 7; ++pid) {
    r.pid = pid;
    ASSERT_TRUE(AppendRunToHistory(path, r, error)) << error;
  }
  ASSERT_TRUE(TrimRunHistory(path, 5, kHistoryBytes, error)) << error;
  RunHistory history;
  ASSERT_TRUE(ReadRunHistory(path, history, error)) << error;
  ASSERT_EQ(history.runs.size(), 5u);
  EXPECT_EQ(history.runs.front().pid, 3u);
  EXPECT_EQ(history.runs.back().pid, 7u);

  // The byte bound: two lines' worth keeps two.
  ASSERT_TRUE(TrimRunHistory(path, 5, RunRecordLine(r).size() * 2 + 1, error)) << error;
  ASSERT_TRUE(ReadRunHistory(path, history, error));
  ASSERT_EQ(history.runs.size(), 2u);
  EXPECT_EQ(history.runs.front().pid, 6u);

  // An append cut short by a crash, and a line of garbage, are skipped.
  const std::string line = RunRecordLine(r);
  ASSERT_TRUE(AppendToFile(path, "garbage\n" + line.substr(0, line.size() / 2), error));
  ASSERT_TRUE(ReadRunHistory(path, history, error));
  EXPECT_EQ(history.runs.size(), 2u);
  EXPECT_EQ(history.damagedLines, 2u);

  // No file is an empty history.
  ASSERT_TRUE(ReadRunHistory(dir.File("none.jsonl"), history, error));
  EXPECT_TRUE(history.runs.empty());
  ASSERT_TRUE(TrimRunHistory(dir.File("none.jsonl"), 5, kHistoryBytes, error));
}

std::string ReadText(const std::string& path) {
  std::string text;
  EXPECT_TRUE(ReadBoundedFile(path, kLastRunFileLimit, text)) << path;
  return text;
}

RunRecord ReadRecord(const std::string& path) {
  RunRecord record;
  std::string error;
  EXPECT_TRUE(ParseRunRecord(ReadText(path), record, error)) << error;
  return record;
}

TEST(RunRecorder, WritesTheRunAsItGoesAndKeepsItInTheHistoryAtTheEnd) {
  TempDir dir;
  LogCapture log;
  RunRecorder recorder;
  recorder.TaxpayerStarted("ignored before Begin", 0);
  recorder.Begin(dir.path(), "5.0.0.5", 77);
  RunRecord written = ReadRecord(dir.File(kLastRunFileName));
  EXPECT_EQ(written.state, RunState::kRunning);
  EXPECT_EQ(written.pid, 77u);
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
  recorder.Finish(RunState::kStopped, "SIGTERM");  // too late: the run had ended
  recorder.TaxpayerStarted("after the end", 0);

  written = ReadRecord(dir.File(kLastRunFileName));
  EXPECT_EQ(written.state, RunState::kCompleted);
  EXPECT_FALSE(written.ended.empty());
  EXPECT_EQ(written.failures, 2);
  EXPECT_EQ(written.runLog, RunLogState::kSent);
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

  RunHistory history;
  std::string error;
  ASSERT_TRUE(ReadRunHistory(dir.File(kHistoryFileName), history, error));
  ASSERT_EQ(history.runs.size(), 1u);
  EXPECT_EQ(RunRecordLine(history.runs[0]), RunRecordLine(written));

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

TEST(RunRecorder, KeepsTheFirstSummaryLinesAndCountsTheRest) {
  RunRecorder recorder;
  recorder.Begin("", "5.0.0.5", 1);
  recorder.TaxpayerStarted("X", 0);
  for (size_t i = 0; i < kMaxSummaryLines + 5; ++i) recorder.SummaryLine("line；");
  const RunRecord r = recorder.Snapshot();
  EXPECT_EQ(r.failures, static_cast<int64_t>(kMaxSummaryLines + 5));
  EXPECT_EQ(r.taxpayers[0].summaryLines.size(), kMaxSummaryLines);
  EXPECT_EQ(r.taxpayers[0].summaryLinesOmitted, 5);
}

TEST(RunRecorder, ARunLeftRunningByAGoneProcessGoesToTheHistoryAsUnfinished) {
  if (!AgentProcess::Supported()) GTEST_SKIP() << "no child processes on this platform";
  TempDir dir;
  // A process that has ended: its pid is free (or another program's, never an agent's).
  AgentProcess gone;
  ASSERT_TRUE(gone.Start("/bin/true", {}, dir.path(), dir.File("true.out")));
  int status = -1;
  ASSERT_TRUE(gone.Wait(10000, status));
  RunRecord left = SampleRecord();
  left.state = RunState::kRunning;
  left.ended.clear();
  left.pid = gone.pid();
  ASSERT_TRUE(WriteFileBytes(dir.File(kLastRunFileName), RunRecordFileText(left)));

  RunRecorder recorder;
  recorder.Begin(dir.path(), "5.0.0.5", CurrentProcessId());
  RunHistory history;
  std::string error;
  ASSERT_TRUE(ReadRunHistory(dir.File(kHistoryFileName), history, error));
  ASSERT_EQ(history.runs.size(), 1u);
  EXPECT_EQ(history.runs[0].state, RunState::kUnfinished);
  EXPECT_EQ(history.runs[0].pid, gone.pid());
  EXPECT_EQ(ReadRecord(dir.File(kLastRunFileName)).pid, CurrentProcessId());
}

TEST(RunRecorder, AStartThatFoundAnotherAgentLeavesAHistoryEntryOnly) {
  TempDir dir;
  RunRecord running = SampleRecord();
  running.state = RunState::kRunning;
  running.pid = 999;
  const std::string lastRun = RunRecordFileText(running);
  ASSERT_TRUE(WriteFileBytes(dir.File(kLastRunFileName), lastRun));
  LogCapture log;
  RecordAnotherAgentRunning(dir.path(), "5.0.0.5", 1000);
  EXPECT_EQ(ReadText(dir.File(kLastRunFileName)), lastRun);
  RunHistory history;
  std::string error;
  ASSERT_TRUE(ReadRunHistory(dir.File(kHistoryFileName), history, error));
  ASSERT_EQ(history.runs.size(), 1u);
  EXPECT_EQ(history.runs[0].state, RunState::kAnotherAgentRunning);
  EXPECT_EQ(history.runs[0].reason, "999");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0],
            "another agent is running (process 999), this start (pid 1000) ends at once");
}

}  // namespace
