#include "app/status.h"

#include <json/value.h>

#include <algorithm>

#include "app/entry.h"
#include "codec/text.h"
#include "platform/directory.h"
#include "platform/file_version.h"
#include "record/run_history.h"
#include "record/run_record_json.h"
#include "record/run_recorder.h"
#include "record/run_text.h"

namespace {

constexpr size_t kMaxHistoryShown = 1000;

// What is known of the last run.
struct LastRun {
  enum class Kind { kNone, kUnreadable, kDamaged, kRecorded } kind = Kind::kNone;
  std::string problem;  // kUnreadable, kDamaged: why
  RunRecord record;
  bool running = false;  // its process runs now
};

// Problem texts are UTF-8 like the record; paths are in the ANSI code page.
LastRun ReadLastRun(const std::string& directory) {
  LastRun last;
  const std::string path = directory + kLastRunFileName;
  const std::string shownPath = AnsiToUtf8(path);
  FileVersion version;
  if (!ReadFileVersion(directory, version)) return last;  // the agent never ran here
  std::vector<DirectoryEntry> entries;
  if (!ListDirectory(directory, entries)) {
    last.kind = LastRun::Kind::kUnreadable;
    last.problem =
        "the folder " + AnsiToUtf8(directory) + " cannot be read (the agent's account can)";
    return last;
  }
  std::string error;
  switch (ReadRunRecordFile(path, last.record, error)) {
    case RunRecordFileState::kMissing:
      return last;
    case RunRecordFileState::kUnreadable:
      last.kind = LastRun::Kind::kUnreadable;
      last.problem = "the run record " + shownPath + " cannot be read";
      return last;
    case RunRecordFileState::kDamaged:
      last.kind = LastRun::Kind::kDamaged;
      last.problem = "the run record " + shownPath + " is damaged: " + error;
      return last;
    case RunRecordFileState::kRead:
      break;
  }
  last.kind = LastRun::Kind::kRecorded;
  if (last.record.state == RunState::kRunning) {
    last.running = IsAgentProcessRunning(last.record.pid);
    if (!last.running) last.record.state = RunState::kUnfinished;
  }
  return last;
}

// The newest finished run of the history that was a run (not a start that found another agent).
const RunRecord* LatestFinishedRun(const RunHistory& history) {
  for (auto it = history.runs.rbegin(); it != history.runs.rend(); ++it) {
    if (it->state != RunState::kAnotherAgentRunning && it->state != RunState::kRunning) {
      return &*it;
    }
  }
  return nullptr;
}

int ExitStatusOf(const RunRecord& record) {
  return CompletedWithoutFailure(record) ? kStatusCompleted : kStatusFailed;
}

std::string TimesText(const RunRecord& record) {
  std::string text = "started " + record.started;
  if (!record.ended.empty()) text += ", ended " + record.ended;
  return text + ", pid " + std::to_string(record.pid) + ", version " + OneLine(record.version);
}

void AppendRunText(const RunRecord& record, std::string& text) {
  text += "  " + TimesText(record) + "\n";
  if (!HasRunDetails(record)) return;
  text += "  " + RunDetailsText(record) + "\n";
  if (record.taxpayersFound == 0)
    text += "  no taxpayer found: is the invoicing client registered?\n";
  for (const TaxpayerRecord& t : record.taxpayers) {
    text += "  " + TaxpayerText(t) + "\n";
    for (const std::string& line : t.summaryLines) text += "      " + OneLine(line) + "\n";
    if (t.summaryLinesOmitted > 0) {
      text += "      (" + std::to_string(t.summaryLinesOmitted) + " more lines)\n";
    }
  }
}

std::string HistoryLine(const RunRecord& record) {
  std::string line = "  " + record.started + "  " + RunVerdictText(record);
  if (HasRunDetails(record)) line += "; " + RunDetailsText(record);
  return line + "\n";
}

bool ParseCount(const std::string& text, size_t& count) {
  if (text.empty() || text.size() > 4) return false;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  if (value == 0 || value > kMaxHistoryShown) return false;
  count = value;
  return true;
}

}  // namespace

bool ParseStatusCommand(const std::vector<std::string>& arguments, StatusOptions& options,
                        std::string& error) {
  if (arguments.empty() || arguments[0] != "--status") return false;
  options = StatusOptions();
  bool history = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--json" && !options.json && !options.brief) {
      options.json = true;
    } else if (arguments[i] == "--brief" && !options.json && !options.brief) {
      options.brief = true;
    } else if (arguments[i] == "--history" && !history) {
      history = true;
      if (i + 1 >= arguments.size() || !ParseCount(arguments[i + 1], options.history)) {
        error = "--history needs a number of runs from 1 to " + std::to_string(kMaxHistoryShown);
        return true;
      }
      ++i;
    } else {
      error = "unexpected argument '" + arguments[i] + "' after --status";
      return true;
    }
  }
  return true;
}

int RunStatusCommand(const StatusOptions& options, const std::string& recordDirectory,
                     std::string& output) {
  const LastRun last = ReadLastRun(recordDirectory);
  RunHistory history;
  std::string historyError;
  const bool historyRead =
      ReadRunHistory(recordDirectory + kHistoryFileName, history, historyError);

  int status = kStatusNoRun;
  std::string verdict;
  switch (last.kind) {
    case LastRun::Kind::kNone:
      verdict = "no run is recorded in " + AnsiToUtf8(recordDirectory);
      break;
    case LastRun::Kind::kUnreadable:
    case LastRun::Kind::kDamaged:
      status = kStatusFailed;
      verdict = last.problem;
      break;
    case LastRun::Kind::kRecorded:
      if (last.running) {
        // The run in progress has no verdict yet: the status is that of the run before it.
        const RunRecord* before = LatestFinishedRun(history);
        status = before != nullptr ? ExitStatusOf(*before) : kStatusNoRun;
        verdict = "an agent is running now (pid " + std::to_string(last.record.pid) + ")";
        verdict += before != nullptr ? "; the run before it " + RunVerdictText(*before)
                                     : "; no earlier run is recorded";
      } else {
        status = ExitStatusOf(last.record);
        verdict = "the last run " + RunVerdictText(last.record);
      }
      break;
  }

  const size_t shown = std::min(options.history, history.runs.size());
  if (options.json) {
    Json::Value report(Json::objectValue);
    report["version"] = kAgentVersion;
    report["status"] = status;
    report["verdict"] = verdict;
    report["agentRunning"] = last.running;
    report["lastRun"] =
        last.kind == LastRun::Kind::kRecorded ? RunRecordToJson(last.record) : Json::Value();
    if (!last.problem.empty()) report["problem"] = last.problem;
    if (options.history > 0) {
      Json::Value& list = report["history"] = Json::Value(Json::arrayValue);
      for (size_t i = 0; i < shown; ++i) {
        list.append(RunRecordToJson(history.runs[history.runs.size() - 1 - i]));
      }
      report["historyDamagedLines"] = static_cast<Json::UInt64>(history.damagedLines);
      if (!historyRead) report["historyProblem"] = AnsiToUtf8(historyError);
    }
    // JSON is UTF-8 for the programs that read it, whatever the console's code page.
    output = IndentedJsonText(report);
    return status;
  }

  if (options.brief) {
    std::string line = "Quillmark: " + verdict;
    if (last.kind == LastRun::Kind::kRecorded && !last.running && HasRunDetails(last.record)) {
      line += "; " + RunDetailsText(last.record);
    }
    output = Utf8ToAnsi(line + "\n");
    return status;
  }

  std::string text = "Quillmark: " + verdict + "\n";
  if (last.kind == LastRun::Kind::kRecorded) AppendRunText(last.record, text);
  if (options.history > 0) {
    text += "\nHistory, newest first (" + std::to_string(shown) + " of " +
            std::to_string(history.runs.size()) + "):\n";
    for (size_t i = 0; i < shown; ++i) {
      text += HistoryLine(history.runs[history.runs.size() - 1 - i]);
    }
    if (history.damagedLines > 0) {
      text += "  (" + std::to_string(history.damagedLines) + " damaged lines skipped)\n";
    }
    if (!historyRead) text += "  " + AnsiToUtf8(historyError) + "\n";
  }
  // Record texts are UTF-8; the console of the agent's platform takes the ANSI code page.
  output = Utf8ToAnsi(text);
  return status;
}
