#include "app/status.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/paths.h"
#include "record/record_files.h"
#include "record/run_history.h"
#include "record/run_record_json.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

// 2026-12-16T12:00:00Z: "now" of these tests.
constexpr int64_t kNow = 1797422400;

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
  if (state == RunState::kNoTaxpayer) r.reason = "no invoicing client is registered";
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

int Status(const TempDir& dir, std::string& output, StatusOptions options = {},
           const std::string& guard = "") {
  return RunStatusCommand(options, {dir.path(), guard}, kNow, Language::kEnglish, output);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

TEST(Status, TheExitStatusAndFirstLineTellTheLastRunAndWhen) {
  const struct {
    RunState state;
    int64_t failures;
    int status;
    const char* firstLine;
  } cases[] = {
      {RunState::kCompleted, 0, 0,
       "Quillmark: the last run completed without a failure, ended 2026-12-16T09:30:00Z, 2 h 30 "
       "min ago\n"},
      {RunState::kCompleted, 2, 1,
       "Quillmark: the last run completed with 2 failures, ended 2026-12-16T09:30:00Z, 2 h 30 min "
       "ago\n"},
      {RunState::kNoTaxpayer, 0, 1,
       "Quillmark: the last run found no taxpayer, nothing was collected: no invoicing client is "
       "registered, ended 2026-12-16T09:30:00Z, 2 h 30 min ago\n"},
      {RunState::kCouldNotStart, 0, 1,
       "Quillmark: the last run could not start: 部署配置quillmark.ini缺少[DEPLOY] LOG_KEY, ended "
       "2026-12-16T09:30:00Z, 2 h 30 min ago\n"},
      {RunState::kStopped, 0, 1,
       "Quillmark: the last run stopped by SIGTERM before it completed, ended "
       "2026-12-16T09:30:00Z, 2 h 30 min ago\n"},
      // Left "running" by a process that is gone.
      {RunState::kRunning, 0, 1,
       "Quillmark: the last run ended without finishing (process 999999999 is gone: killed, or "
       "the machine went down), started 2026-12-16T09:30:00Z, 2 h 30 min ago\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    TempDir dir;
    ASSERT_TRUE(
        WriteFileBytes(dir.File(kLastRunFileName),
                       RunRecordFileText(Record(c.state, c.failures, "2026-12-16T09:30:00Z"))));
    std::string output;
    EXPECT_EQ(Status(dir, output), c.status) << output;
    EXPECT_EQ(FirstLine(output), c.firstLine);
    StatusOptions brief;
    brief.brief = true;
    std::string line;
    EXPECT_EQ(Status(dir, line, brief), c.status);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    const std::string verdict(c.firstLine, std::string(c.firstLine).size() - 1);
    EXPECT_EQ(line.rfind(verdict, 0), 0u) << line;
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

// Monitoring: --max-age fails a machine where no run completed lately, whatever else it did.
TEST(Status, MaxAgeAsksForARunCompletedWithinThatTime) {
  const struct {
    const char* name;
    std::string last;  // started and ended
    RunState lastState;
    std::string history;  // ended of an earlier completed run, or empty
    int64_t maxAge;
    int status;
    const char* tail;  // of the verdict line
  } cases[] = {
      {"recent", "2026-12-16T11:00:00Z", RunState::kCompleted, "", 7200, 0, "1 h ago\n"},
      {"too old", "2026-12-16T09:00:00Z", RunState::kCompleted, "", 7200, 1,
       "3 h ago; no run completed in the last 2 h (the latest ended 2026-12-16T09:00:00Z, 3 h "
       "ago)\n"},
      {"stopped after an old one", "2026-12-16T11:30:00Z", RunState::kStopped,
       "2026-12-15T11:00:00Z", 86400, 1,
       "30 min ago; no run completed in the last 24 h (the latest ended 2026-12-15T11:00:00Z, 25 "
       "h ago)\n"},
      {"another agent after a recent one", "2026-12-16T11:30:00Z", RunState::kAnotherAgentRunning,
       "2026-12-16T11:00:00Z", 7200, 0, "1 h ago\n"},
      {"never completed", "2026-12-16T11:30:00Z", RunState::kCouldNotStart, "", 7200, 1,
       "30 min ago; no run completed in the last 2 h (none is recorded)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunRecord last = Record(c.lastState, 0, c.last);
    std::string history;
    if (!c.history.empty()) history += RunRecordLine(Record(RunState::kCompleted, 0, c.history));
    if (c.lastState == RunState::kAnotherAgentRunning) {
      // Such a start is in the history only; last-run.json is the run before it.
      history += RunRecordLine(last);
      last = Record(RunState::kCompleted, 0, c.history);
    } else {
      history += RunRecordLine(last);
    }
    ASSERT_TRUE(WriteFileBytes(dir.File(kLastRunFileName), RunRecordFileText(last)));
    ASSERT_TRUE(WriteFileBytes(dir.File(kHistoryFileName), history));
    StatusOptions options;
    options.maxAgeSeconds = c.maxAge;
    std::string output;
    EXPECT_EQ(Status(dir, output, options), c.status) << output;
    const std::string first = FirstLine(output);
    EXPECT_EQ(first.substr(first.size() - std::string(c.tail).size()), c.tail) << first;
  }
  TempDir empty;
  StatusOptions options;
  options.maxAgeSeconds = 60;
  std::string output;
  EXPECT_EQ(Status(empty, output, options), kStatusNoRun);
}

TEST(Status, AgesParseInTheUnitsPeopleWrite) {
  const struct {
    const char* text;
    int64_t seconds;  // 0: refused
  } cases[] = {
      {"90", 90},    {"90s", 90},           {"45m", 2700}, {"45min", 2700}, {"2h", 7200},
      {"1d", 86400}, {"400d", 400 * 86400}, {"401d", 0},   {"0h", 0},       {"h", 0},
      {"2H", 0},     {"1.5h", 0},           {"-1h", 0},    {"", 0},         {"9999999999", 0}};
  for (const auto& c : cases) {
    int64_t seconds = 0;
    EXPECT_EQ(ParseAge(c.text, seconds), c.seconds != 0) << c.text;
    if (c.seconds != 0) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
  StatusOptions options;
  Message error;
  ASSERT_TRUE(ParseStatusCommand({"--status", "--brief", "--max-age", "2h"}, options, error));
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(options.maxAgeSeconds, 7200);
  EXPECT_TRUE(options.brief);
  ASSERT_TRUE(ParseStatusCommand({"--status", "--max-age"}, options, error));
  EXPECT_EQ(error.English(), "--max-age needs an age such as 90m, 2h or 1d (from 1 s to 400 days)");
}

TEST(Status, NoRecordIsStatusThreeAndABadOneIsNamedWithItsRealPath) {
  TempDir root;
  std::string output;
  // The package's log folder is a link (/usr/lib/quillmark/log to /var/log/quillmark): the report
  // names where the files are, as --check does.
  const std::string real = root.File("var-log") + kPathSeparator;
  ASSERT_TRUE(WriteFileBytes(real + "keep", ""));
  const std::string shownFolder = RealFilePath(real);
  std::string linked = root.File("log");
  std::error_code ignored;
  std::filesystem::create_directory_symlink(real, linked, ignored);
  if (ignored) linked = real;  // no links here: the real path all the same
  const StatusFiles files{linked + kPathSeparator, ""};
  EXPECT_EQ(RunStatusCommand({}, files, kNow, Language::kEnglish, output), kStatusNoRun);
  EXPECT_EQ(output, "Quillmark: no run is recorded in " + shownFolder + kPathSeparator + "\n");
  EXPECT_EQ(RunStatusCommand({}, {root.File("missing") + kPathSeparator, ""}, kNow,
                             Language::kEnglish, output),
            kStatusNoRun);

  const std::string record = shownFolder + kPathSeparator + kLastRunFileName;
  const struct {
    std::string contents;
    std::string verdict;
  } cases[] = {
      {"{\"format\":2,\"version\":",
       "the run record " + record + " is damaged: not JSON (the next run sets it aside)"},
      {std::string(3000, '['),
       "the run record " + record +
           " is damaged: not JSON (nested deeper than 16 levels) (the next run sets it aside)"},
      {"{\"format\":4}",
       "the run record " + record +
           " was written by a newer version of Quillmark (record format 4; this version reads "
           "formats up to 3)"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileBytes(real + kLastRunFileName, c.contents));
    EXPECT_EQ(RunStatusCommand({}, files, kNow, Language::kEnglish, output), kStatusFailed);
    EXPECT_EQ(output, "Quillmark: " + c.verdict + "\n");
  }
}

// The copy in the agent's state folder tells a run whose record in the log folder could not be
// written, and --status says so instead of passing an older run off as the last one.
TEST(Status, ARecordThatCouldNotBeWrittenIsToldFromItsCopyAndFails) {
  TempDir dir;
  TempDir state;
  RunRecord older = Record(RunState::kCompleted, 0, "2026-12-16T09:00:00Z");
  older.recordFolder = RecordFolderName(dir.path());
  ASSERT_TRUE(WriteFileBytes(dir.File(kLastRunFileName), RunRecordFileText(older)));
  RunRecord latest = Record(RunState::kCompleted, 0, "2026-12-16T11:00:00Z");
  latest.recordFolder = older.recordFolder;
  latest.fileProblems = {"the run record " + dir.File(kLastRunFileName) +
                         " cannot be written (No space left on device)"};
  ASSERT_TRUE(WriteFileBytes(state.File(kLastRunFileName), RunRecordFileText(latest)));

  StatusOptions brief;
  brief.brief = true;
  std::string output;
  EXPECT_EQ(Status(dir, output, brief, state.path()), kStatusFailed);
  EXPECT_EQ(output.rfind("Quillmark: the last run completed without a failure, ended "
                         "2026-12-16T11:00:00Z, 1 h ago; 1 taxpayer, ",
                         0),
            0u)
      << output;
  EXPECT_NE(output.find("; the run record could not be written (" +
                        RealFilePath(dir.File(kLastRunFileName)) +
                        " tells an earlier state of the runs); this is its copy " +
                        RealFilePath(state.File(kLastRunFileName)) + "\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(Status(dir, output, {}, state.path()), kStatusFailed);
  EXPECT_NE(output.find("\n  agent file problem: the run record "), std::string::npos) << output;

  // The same copy beside a record of the same run: the main record is current.
  latest.fileProblems.clear();
  ASSERT_TRUE(WriteFileBytes(dir.File(kLastRunFileName), RunRecordFileText(latest)));
  ASSERT_TRUE(WriteFileBytes(state.File(kLastRunFileName), RunRecordFileText(latest)));
  EXPECT_EQ(Status(dir, output, {}, state.path()), kStatusCompleted) << output;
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
  options.maxAgeSeconds = 7200;
  EXPECT_EQ(Status(dir, output, options), kStatusCompleted);
  Json::Value report;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  ASSERT_TRUE(reader->parse(output.data(), output.data() + output.size(), &report, nullptr));
  EXPECT_EQ(report["status"], 0);
  EXPECT_EQ(report["agentRunning"], false);
  EXPECT_EQ(report["lastRun"]["started"], "2026-12-16T11:00:00Z");
  EXPECT_EQ(report["recordSource"], "main");
  EXPECT_EQ(report["endedSecondsAgo"], 3600);
  EXPECT_EQ(report["lastCompletedRun"]["ended"], "2026-12-16T11:00:00Z");
  EXPECT_EQ(report["maxAgeSeconds"], 7200);
  ASSERT_EQ(report["history"].size(), 3u);
  EXPECT_EQ(report["history"][2]["failures"], 1);
  EXPECT_EQ(report["historyDamagedLines"], 1);
}

}  // namespace
