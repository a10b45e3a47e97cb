#include "app/status.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <string>

#include "record/run_history.h"
#include "record/run_record_json.h"
#include "record/run_recorder.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

RunRecord Record(RunState state, int64_t failures, const std::string& started) {
  RunRecord r;
  r.version = "5.0.0.5";
  r.pid = 999999999;  // no such process
  r.started = started;
  r.ended = state == RunState::kRunning ? "" : started;
  r.state = state;
  r.failures = failures;
  r.taxpayersFound = 1;
  if (state == RunState::kCouldNotStart) r.reason = "部署配置quillmark.ini缺少[DEPLOY] LOG_KEY";
  if (state == RunState::kStopped) r.reason = "SIGTERM";
  TaxpayerRecord t;
  t.taxNo = "91330106MA2H3K7Q5X";
  t.outcome = failures > 0 ? TaxpayerOutcome::kTasksFailed : TaxpayerOutcome::kCollected;
  t.tasksDone = 3;
  t.tasksFailed = failures;
  t.bytesUploaded = 4096;
  if (failures > 0) t.summaryLines = {"91330106MA2H3K7Q5X 请求中台错误： 超时；"};
  r.taxpayers = {t};
  return r;
}

int Status(const TempDir& dir, std::string& output, StatusOptions options = {}) {
  return RunStatusCommand(options, dir.path(), output);
}

TEST(Status, TheExitStatusAndFirstLineTellTheLastRun) {
  const struct {
    RunState state;
    int64_t failures;
    int status;
    const char* firstLine;
  } cases[] = {
      {RunState::kCompleted, 0, 0, "Quillmark: the last run completed without a failure\n"},
      {RunState::kCompleted, 2, 1, "Quillmark: the last run completed with 2 failures\n"},
      {RunState::kCouldNotStart, 0, 1,
       "Quillmark: the last run could not start: 部署配置quillmark.ini缺少[DEPLOY] LOG_KEY\n"},
      {RunState::kStopped, 0, 1,
       "Quillmark: the last run stopped by SIGTERM before it completed\n"},
      // Left "running" by a process that is gone.
      {RunState::kRunning, 0, 1,
       "Quillmark: the last run ended without finishing (process 999999999 is gone"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(
        WriteFileBytes(dir.File(kLastRunFileName),
                       RunRecordFileText(Record(c.state, c.failures, "2026-12-16T09:30:00Z"))));
    std::string output;
    EXPECT_EQ(Status(dir, output), c.status) << output;
    EXPECT_EQ(output.rfind(c.firstLine, 0), 0u) << output;
    StatusOptions brief;
    brief.brief = true;
    std::string line;
    EXPECT_EQ(Status(dir, line, brief), c.status);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(
        line.rfind(std::string(c.firstLine).substr(0, std::string(c.firstLine).size() - 1), 0), 0u)
        << line;
    if (c.failures > 0) {
      EXPECT_NE(
          output.find(
              "\n  91330106MA2H3K7Q5X machine 0: tasks failed, 3 tasks done, 2 "
              "failed, 4096 bytes uploaded\n      91330106MA2H3K7Q5X 请求中台错误： 超时；\n"),
          std::string::npos)
          << output;
    }
  }
}

TEST(Status, NoRecordIsStatusThreeAndADamagedOneIsNamed) {
  TempDir dir;
  std::string output;
  EXPECT_EQ(Status(dir, output), kStatusNoRun);
  EXPECT_EQ(output, "Quillmark: no run is recorded in " + dir.path() + "\n");

  const std::string missingFolder = dir.File("log/");
  EXPECT_EQ(RunStatusCommand({}, missingFolder, output), kStatusNoRun);

  ASSERT_TRUE(WriteFileBytes(dir.File(kLastRunFileName), "{\"format\":1,\"version\":"));
  EXPECT_EQ(Status(dir, output), kStatusFailed);
  EXPECT_EQ(output,
            "Quillmark: the run record " + dir.File(kLastRunFileName) + " is damaged: not JSON\n");
}

TEST(Status, HistoryAndJsonShowTheLatestRunsNewestFirst) {
  TempDir dir;
  const RunRecord last = Record(RunState::kCompleted, 0, "2026-12-16T11:00:00Z");
  ASSERT_TRUE(WriteFileBytes(dir.File(kLastRunFileName), RunRecordFileText(last)));
  RunRecord other = Record(RunState::kAnotherAgentRunning, 0, "2026-12-16T10:30:00Z");
  other.reason = "1234";
  ASSERT_TRUE(
      WriteFileBytes(dir.File(kHistoryFileName),
                     RunRecordLine(Record(RunState::kCompleted, 1, "2026-12-16T10:00:00Z")) +
                         RunRecordLine(other) + "damaged\n" + RunRecordLine(last)));

  StatusOptions options;
  options.history = 2;
  std::string output;
  EXPECT_EQ(Status(dir, output, options), kStatusCompleted);
  EXPECT_NE(output.find("\nHistory, newest first (2 of 3):\n"
                        "  2026-12-16T11:00:00Z  completed without a failure; 1 taxpayer, 3 tasks "
                        "done, 0 failed, 4096 bytes uploaded, run log not sent yet, 0 s\n"
                        "  2026-12-16T10:30:00Z  did not run: another agent was running (process "
                        "1234)\n"
                        "  (1 damaged lines skipped)\n"),
            std::string::npos)
      << output;

  options.json = true;
  options.history = 10;
  EXPECT_EQ(Status(dir, output, options), kStatusCompleted);
  Json::Value report;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  ASSERT_TRUE(reader->parse(output.data(), output.data() + output.size(), &report, nullptr));
  EXPECT_EQ(report["status"], 0);
  EXPECT_EQ(report["agentRunning"], false);
  EXPECT_EQ(report["lastRun"]["started"], "2026-12-16T11:00:00Z");
  ASSERT_EQ(report["history"].size(), 3u);
  EXPECT_EQ(report["history"][2]["failures"], 1);
  EXPECT_EQ(report["historyDamagedLines"], 1);
}

}  // namespace
