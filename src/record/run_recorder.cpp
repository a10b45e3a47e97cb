#include "record/run_recorder.h"

#include <vector>

#include "codec/text.h"
#include "diag/aprintf.h"
#include "lang/language.h"
#include "platform/console.h"
#include "platform/file_write.h"
#include "platform/own_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "record/run_events.h"
#include "record/run_history.h"
#include "record/run_log_lines.h"
#include "record/run_record_json.h"
#include "record/run_text.h"

namespace {

constexpr auto kProgressWriteInterval = std::chrono::seconds(1);

// The record's texts are UTF-8; the log, like the run summary, is in the ANSI code page.
void LogLine(const std::string& utf8Line) {
  aprintf1("%s", Utf8ToAnsi(utf8Line).c_str());
  aprintf1("\n");
}

int64_t SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
      .count();
}

// Adds `record` to the history in `directory`; what went wrong with the history file: one it set
// aside, or that it could not be written.
std::vector<Message> AddToHistory(const std::string& directory, const RunRecord& record) {
  const std::string history = directory + kHistoryFileName;
  Message error;
  std::string setAside;
  std::vector<Message> problems;
  const bool added = AddRunToHistory(history, record, error, setAside);
  if (!setAside.empty()) {
    problems.emplace_back(TextId::kHistorySetAside, OwnFileShownPath(history),
                          OwnFileShownPath(setAside));
  }
  if (!added) {
    problems.emplace_back(TextId::kHistoryCannotBeWritten, OwnFileShownPath(history), error);
  }
  return problems;
}

// The outside text of a record, in UTF-8 and within the record's bound.
std::string RecordText(const std::string& ansi) { return CapRecordText(AnsiToUtf8(ansi)); }

// A message as the record keeps it: every value on one line and within the record's bound.
Message RecordMessage(const Message& message) {
  if (!message.fromCatalogue())
    return Message::Verbatim(CapRecordText(OneLine(message.verbatim())));
  std::vector<Message> values;
  for (const Message& value : message.values()) values.push_back(RecordMessage(value));
  return Message::WithValues(message.id(), std::move(values));
}

size_t KeptSummaryLines(const RunRecord& record) {
  size_t kept = 0;
  for (const TaxpayerRecord& t : record.taxpayers) kept += t.summaryLines.size();
  return kept;
}

}  // namespace

std::string RunRecordDirectory() { return ModuleDirectory() + "log" + kPathSeparator; }

bool IsAgentProcessRunning(uint32_t pid, const std::string& executable) {
  if (pid == 0 || pid == CurrentProcessId()) return false;
  std::vector<ProcessEntry> processes;
  if (!SnapshotProcesses(processes)) return false;
  for (const ProcessEntry& entry : processes) {
    if (entry.pid == pid) {
      return entry.exeName == (executable.empty() ? std::string(kAgentExecutableName) : executable);
    }
  }
  return false;
}

RunRecorder& RunRecorder::Instance() {
  static RunRecorder* recorder = new RunRecorder();  // lives until the process ends
  return *recorder;
}

void RunRecorder::Begin(const std::string& logDirectory, const std::string& stateDirectory,
                        const std::string& version, uint32_t pid, const std::string& executable) {
  std::lock_guard<std::mutex> lock(mutex_);
  active_ = true;
  finished_ = false;
  directory_ = logDirectory;
  stateDirectory_ = logDirectory.empty() ? std::string() : stateDirectory;
  record_ = RunRecord();
  record_.version = version;
  record_.pid = pid;
  record_.executable = RecordText(executable);
  if (!directory_.empty()) record_.recordFolder = RecordFolderName(directory_);
  record_.started = UtcNowText();
  startedAt_ = std::chrono::steady_clock::now();
  lastWrite_ = std::chrono::steady_clock::time_point();
  recordFailureNoted_ = copyFailureLogged_ = logProblemNoted_ = false;
  noTaxpayerReason_ = Message();
  LogLine(RunStartLine(record_));
  if (!directory_.empty()) {
    CreateOwnFolder(directory_.substr(0, directory_.size() - 1));
    CarryOverPreviousRecord();
  }
  Write(true);
}

void RunRecorder::CarryOverPreviousRecord() {
  LatestRecord latest = ReadLatestRecord(directory_, stateDirectory_);
  for (const RecordFile* file : {&latest.main, &latest.copy}) {
    if (file->state != RecordFileState::kDamaged && file->state != RecordFileState::kNewerFormat) {
      continue;
    }
    const Message what(file->state == RecordFileState::kDamaged ? TextId::kRecordWasDamaged
                                                                : TextId::kRecordWasNewer,
                       OwnFileShownPath(file->path), file->problem);
    std::string movedTo;
    Message error;
    if (SetDamagedFileAside(file->path, movedTo, error)) {
      NoteFileProblem(Message(TextId::kSetAsideAs, what, OwnFileShownPath(movedTo)), false);
    } else {
      NoteFileProblem(Message(TextId::kCannotBeSetAside, what, error), false);
    }
  }
  if (!latest.known || latest.record.state != RunState::kRunning) return;
  // Recorded as running, by a process that is gone (or by this process id given to an earlier
  // process): it never ended. Only an agent that runs without the guard can still be at it.
  const RunRecord& previous = latest.record;
  if (previous.pid != record_.pid && IsAgentProcessRunning(previous.pid, previous.executable)) {
    return;
  }
  RunRecord unfinished = previous;
  unfinished.state = RunState::kUnfinished;
  AddToHistoryFile(unfinished);
}

void RunRecorder::FileProblem(const Message& problem, bool onStandardError) {
  std::lock_guard<std::mutex> lock(mutex_);
  NoteFileProblem(problem, onStandardError);
  if (active_ && !finished_) Write(true);
}

void RunRecorder::NoteFileProblem(const Message& problem, bool onStandardError) {
  const Message kept = RecordMessage(problem);
  const std::string line = OneLine(problem.English());
  if (record_.fileProblems.size() < kMaxFileProblems) {
    record_.fileProblems.push_back(CapRecordText(line));
    record_.fileProblemMessages.push_back(kept);
  }
  LogLine(line);
  const Language language = PeoplesLanguage();
  // While the log's lines go to standard error, the line above is there already.
  if (!onStandardError && DiagnosticLogProblem().empty()) {
    ReportRunProblem(OneLine(Message(TextId::kCommandLine, kept).ForPeople(language)));
  }
  ReportOwnFileProblemEvent(OneLine(kept.In(language)));
}

void RunRecorder::TaxpayersFound(int64_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  record_.taxpayersFound = count;
  Write(true);
}

void RunRecorder::NoTaxpayerFound(const Message& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  noTaxpayerReason_ = reason;
}

void RunRecorder::TaxpayerStarted(const std::string& taxNo, int32_t machineNo) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  TaxpayerRecord taxpayer;
  taxpayer.taxNo = RecordText(taxNo);
  taxpayer.machineNo = machineNo;
  record_.taxpayers.push_back(std::move(taxpayer));
  Write(true);
}

void RunRecorder::ConfigReceived(const std::string& authData) {
  std::lock_guard<std::mutex> lock(mutex_);
  TaxpayerRecord* t = Current();
  if (t == nullptr) return;
  t->configReceived = true;
  t->authData = RecordText(authData);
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
  LogLine(UploadLine(RecordText(ruleId), t->taxNo, bytes, compressed, accepted));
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
  if (t->summaryLines.size() < kMaxSummaryLines &&
      KeptSummaryLines(record_) < kMaxRunSummaryLines) {
    t->summaryLines.push_back(RecordText(line));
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
  LogLine(TaxpayerEndLine(*t));
  Write(true);
}

void RunRecorder::PauseBegan(const std::string& process) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  record_.waitingFor = RecordText(process);
  record_.waitingSince = UtcNowText();
  pausedAt_ = std::chrono::steady_clock::now();
  Write(true);
}

void RunRecorder::StillPaused() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  Write(false);
}

void RunRecorder::PauseEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_ || record_.waitingFor.empty()) return;
  LogLine(PauseOverLine(record_.waitingFor, SecondsSince(pausedAt_)));
  record_.waitingFor.clear();
  record_.waitingSince.clear();
  Write(true);
}

void RunRecorder::RunLog(RunLogState state) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  record_.runLog = state;
  const std::string line = RunLogLine(state);
  if (!line.empty()) LogLine(line);
  Write(true);
}

void RunRecorder::Finish(RunState state, const Message& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active_ || finished_) return;
  finished_ = true;
  const bool noTaxpayer = state == RunState::kCompleted && !noTaxpayerReason_.empty();
  const Message& why = noTaxpayer ? noTaxpayerReason_ : reason;
  record_.state = noTaxpayer ? RunState::kNoTaxpayer : state;
  record_.reason = CapRecordText(why.English());
  // A reason that is a value alone (a signal's name, the settings' Chinese error text) needs none.
  record_.reasonMessage = why.fromCatalogue() ? RecordMessage(why) : Message();
  record_.ended = UtcNowText();
  record_.durationSeconds = SecondsSince(startedAt_);
  LogLine(RunEndLine(record_));
  Write(true);
  if (!directory_.empty()) {
    const size_t problems = record_.fileProblems.size();
    AddToHistoryFile(record_);
    if (record_.fileProblems.size() != problems) Write(true);  // the record tells it too
  }
  ReportRunEvent(record_);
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
  if (!logProblemNoted_) {
    const Message problem = DiagnosticLogProblem();
    if (!problem.empty()) {
      logProblemNoted_ = true;
      milestone = true;
      NoteFileProblem(Message(TextId::kLogGoesToStandardError, problem), true);
    }
  }
  const auto now = std::chrono::steady_clock::now();
  if (!milestone && now - lastWrite_ < kProgressWriteInterval) return;
  lastWrite_ = now;
  if (record_.state == RunState::kRunning) record_.durationSeconds = SecondsSince(startedAt_);
  WriteFiles();
}

void RunRecorder::WriteFiles() {
  // The copy first: it is never behind the main record, whatever becomes of that write.
  const std::string copy = stateDirectory_ + kLastRunFileName;
  auto writeCopy = [&] {
    if (stateDirectory_.empty()) return;
    Message error;
    if (!ReplaceFileContents(copy, RunRecordFileText(record_), error) && !copyFailureLogged_) {
      copyFailureLogged_ = true;
      LogLine("run record copy not written, " + error.English() + ": " + OwnFileShownPath(copy));
    }
  };
  ++record_.revision;
  writeCopy();
  const std::string path = directory_ + kLastRunFileName;
  Message error;
  if (ReplaceFileContents(path, RunRecordFileText(record_), error) || recordFailureNoted_) return;
  recordFailureNoted_ = true;
  NoteFileProblem(stateDirectory_.empty()
                      ? Message(TextId::kRecordCannotBeWritten, OwnFileShownPath(path), error)
                      : Message(TextId::kRecordCannotBeWrittenCopy, OwnFileShownPath(path), error,
                                OwnFileShownPath(copy)),
                  false);
  ++record_.revision;
  writeCopy();
}

void RunRecorder::AddToHistoryFile(const RunRecord& record) {
  for (const Message& problem : AddToHistory(directory_, record)) NoteFileProblem(problem, false);
}

void RecordAnotherAgentRunning(const std::string& logDirectory, const std::string& stateDirectory,
                               const std::string& version, uint32_t pid) {
  std::string other = "unknown";
  if (!logDirectory.empty()) {
    const LatestRecord latest = ReadLatestRecord(logDirectory, stateDirectory);
    if (latest.known && latest.record.state == RunState::kRunning) {
      other = std::to_string(latest.record.pid);
    }
  }
  LogLine(AnotherAgentLine(other, pid));
  RunRecord record;
  record.version = version;
  record.pid = pid;
  record.started = record.ended = UtcNowText();
  record.state = RunState::kAnotherAgentRunning;
  record.reason = other;
  if (!logDirectory.empty()) {
    for (const Message& problem : AddToHistory(logDirectory, record)) LogLine(problem.English());
  }
  ReportAnotherAgentEvent(other);
}
