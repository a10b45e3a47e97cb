#include "record/run_recorder.h"

#include <vector>

#include "codec/text.h"
#include "diag/aprintf.h"
#include "platform/event_log.h"
#include "platform/file_write.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "record/run_history.h"
#include "record/run_record_json.h"
#include "record/run_text.h"

namespace {

constexpr auto kProgressWriteInterval = std::chrono::seconds(1);

void LogLine(const std::string& line) {
  aprintf1("%s", line.c_str());
  aprintf1("\n");
}

// The event of a finished run: message, type and insertion strings.
void ReportFinishedRun(const RunRecord& record) {
  const std::string details = RunDetailsText(record);
  switch (record.state) {
    case RunState::kCompleted:
      if (record.failures == 0) {
        ReportToEventLog(kEventRunCompleted, EventType::kInformation, {details});
      } else {
        std::string summary;
        for (const TaxpayerRecord& t : record.taxpayers) {
          for (const std::string& line : t.summaryLines) summary += Utf8ToAnsi(line) + "\r\n";
        }
        ReportToEventLog(kEventRunWithFailures, EventType::kWarning,
                         {std::to_string(record.failures), details, summary});
      }
      break;
    case RunState::kCouldNotStart:
      ReportToEventLog(kEventStartFailed, EventType::kError, {Utf8ToAnsi(record.reason)});
      break;
    case RunState::kStopped:
      ReportToEventLog(kEventRunStopped, EventType::kWarning, {record.reason, details});
      break;
    default:
      break;
  }
}

bool ReadLastRun(const std::string& path, RunRecord& record) {
  std::string error;
  return ReadRunRecordFile(path, record, error) == RunRecordFileState::kRead;
}

}  // namespace

std::string RunRecordDirectory() { return ModuleDirectory() + "log" + kPathSeparator; }

bool IsAgentProcessRunning(uint32_t pid) {
  if (pid == 0) return false;
  std::vector<ProcessEntry> processes;
  if (!SnapshotProcesses(processes)) return false;
  for (const ProcessEntry& entry : processes) {
    if (entry.pid == pid) return entry.exeName == kAgentExecutableName;
  }
  return false;
}

RunRecorder& RunRecorder::Instance() {
  static RunRecorder* recorder = new RunRecorder();  // lives until the process ends
  return *recorder;
}

void RunRecorder::Begin(const std::string& logDirectory, const std::string& version, uint32_t pid) {
  std::lock_guard<std::mutex> lock(mutex_);
  active_ = true;
  finished_ = false;
  directory_ = logDirectory;
  record_ = RunRecord();
  record_.version = version;
  record_.pid = pid;
  record_.started = UtcNowText();
  startedAt_ = std::chrono::steady_clock::now();
  Log("run start, version " + version + ", pid " + std::to_string(pid));
  if (!directory_.empty()) {
    // The run before this one was killed or lost its machine: keep it in the history.
    RunRecord previous;
    if (ReadLastRun(directory_ + kLastRunFileName, previous) &&
        previous.state == RunState::kRunning && previous.pid != pid &&
        !IsAgentProcessRunning(previous.pid)) {
      previous.state = RunState::kUnfinished;
      std::string error;
      if (!AppendRunToHistory(directory_ + kHistoryFileName, previous, error)) {
        Log("run history not written, " + error + ": " + directory_ + kHistoryFileName);
      }
    }
  }
  Write(true);
}

void RunRecorder::TaxpayersFound(int64_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  record_.taxpayersFound = count;
  Write(true);
}

void RunRecorder::TaxpayerStarted(const std::string& taxNo, int32_t machineNo) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  TaxpayerRecord taxpayer;
  taxpayer.taxNo = taxNo;
  taxpayer.machineNo = machineNo;
  record_.taxpayers.push_back(std::move(taxpayer));
  Write(true);
}

void RunRecorder::ConfigReceived(const std::string& authData) {
  std::lock_guard<std::mutex> lock(mutex_);
  TaxpayerRecord* t = Current();
  if (t == nullptr) return;
  t->configReceived = true;
  t->authData = AnsiToUtf8(authData);
  t->authorised = authData == "1";
}

void RunRecorder::FetchDecision(bool received) {
  std::lock_guard<std::mutex> lock(mutex_);
  TaxpayerRecord* t = Current();
  if (t == nullptr) return;
  t->fetchDecisionAsked = true;
  t->fetchDecisionReceived = received;
  Write(false);
}

void RunRecorder::Upload(const std::string& ruleId, size_t bytes, bool compressed, bool accepted) {
  std::lock_guard<std::mutex> lock(mutex_);
  TaxpayerRecord* t = Current();
  if (t == nullptr) return;
  if (accepted) {
    ++t->tasksDone;
    t->bytesUploaded += static_cast<int64_t>(bytes);
    if (compressed) ++t->uploadsCompressed;
  } else {
    ++t->uploadsRefused;
  }
  Log("upload of rule " + OneLine(AnsiToUtf8(ruleId)) + " for " + t->taxNo + ": " +
      std::to_string(bytes) + " bytes, " + (compressed ? "compressed" : "not compressed") + ", " +
      (accepted ? "accepted" : "not accepted"));
  Write(false);
}

void RunRecorder::LocalRequestFailed() {
  std::lock_guard<std::mutex> lock(mutex_);
  TaxpayerRecord* t = Current();
  if (t == nullptr) return;
  ++t->tasksFailed;
  Write(false);
}

void RunRecorder::SummaryLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  ++record_.failures;
  TaxpayerRecord* t = Current();
  if (t == nullptr) return;
  if (t->summaryLines.size() < kMaxSummaryLines) {
    t->summaryLines.push_back(AnsiToUtf8(line));
  } else {
    ++t->summaryLinesOmitted;
  }
}

void RunRecorder::TaxpayerEnded(TaxpayerOutcome outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  TaxpayerRecord* t = Current();
  if (t == nullptr) return;
  if (outcome == TaxpayerOutcome::kCollected && (t->tasksFailed > 0 || t->uploadsRefused > 0)) {
    outcome = TaxpayerOutcome::kTasksFailed;
  }
  t->outcome = outcome;
  Log("taxpayer " + TaxpayerText(*t));
  Write(true);
}

void RunRecorder::RunLog(RunLogState state) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  record_.runLog = state;
  switch (state) {
    case RunLogState::kSent:
      Log("run log sent to the log service");
      break;
    case RunLogState::kNotSent:
      Log("run log not sent: the log service did not accept it");
      break;
    case RunLogState::kNotNeeded:
      Log("run log not needed: nothing failed");
      break;
    case RunLogState::kPending:
      break;
  }
  Write(true);
}

void RunRecorder::Finish(RunState state, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  finished_ = true;
  record_.state = state;
  record_.reason = AnsiToUtf8(reason);
  record_.ended = UtcNowText();
  record_.durationSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::steady_clock::now() - startedAt_)
                                .count();
  Log("run end: " + RunVerdictText(record_) +
      (HasRunDetails(record_) ? "; " + RunDetailsText(record_) : std::string()));
  Write(true);
  if (!directory_.empty()) {
    const std::string history = directory_ + kHistoryFileName;
    std::string error;
    if (!AppendRunToHistory(history, record_, error) ||
        !TrimRunHistory(history, kHistoryRuns, kHistoryBytes, error)) {
      Log("run history not written, " + error + ": " + history);
    }
  }
  ReportFinishedRun(record_);
}

RunRecord RunRecorder::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return record_;
}

TaxpayerRecord* RunRecorder::Current() {
  if (!active_ || finished_ || record_.taxpayers.empty()) return nullptr;
  return &record_.taxpayers.back();
}

void RunRecorder::Write(bool milestone) {
  if (directory_.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (!milestone && now - lastWrite_ < kProgressWriteInterval) return;
  lastWrite_ = now;
  if (record_.state == RunState::kRunning) {
    record_.durationSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - startedAt_).count();
  }
  const std::string path = directory_ + kLastRunFileName;
  std::string error;
  if (!ReplaceFileContents(path, RunRecordFileText(record_), error) && !writeFailureLogged_) {
    writeFailureLogged_ = true;
    Log("run record not written, " + error + ": " + path);
  }
}

// The record's texts are UTF-8; the log, like the run summary, is in the ANSI code page.
void RunRecorder::Log(const std::string& line) { LogLine(Utf8ToAnsi(line)); }

void RecordAnotherAgentRunning(const std::string& logDirectory, const std::string& version,
                               uint32_t pid) {
  RunRecord running;
  const bool known = !logDirectory.empty() &&
                     ReadLastRun(logDirectory + kLastRunFileName, running) &&
                     running.state == RunState::kRunning;
  const std::string other = known ? std::to_string(running.pid) : std::string("unknown");
  LogLine("another agent is running (process " + other + "), this start (pid " +
          std::to_string(pid) + ") ends at once");
  RunRecord record;
  record.version = version;
  record.pid = pid;
  record.started = record.ended = UtcNowText();
  record.state = RunState::kAnotherAgentRunning;
  record.reason = other;
  if (!logDirectory.empty()) {
    std::string error;
    if (!AppendRunToHistory(logDirectory + kHistoryFileName, record, error)) {
      LogLine("run history not written, " + error + ": " + logDirectory + kHistoryFileName);
    }
  }
  ReportToEventLog(kEventAnotherAgent, EventType::kInformation, {other});
}
