#include "app/status.h"

#include <json/value.h>

#include <algorithm>

#include "app/entry.h"
#include "codec/text.h"
#include "platform/directory.h"
#include "platform/file_version.h"
#include "platform/own_file.h"
#include "platform/paths.h"
#include "record/record_files.h"
#include "record/run_history.h"
#include "record/run_record_json.h"
#include "record/run_recorder.h"
#include "record/run_text.h"

namespace {

constexpr size_t kMaxHistoryShown = 1000;
constexpr int64_t kMaxAgeLimit = int64_t{400} * 86400;

// Paths as people should look for them (the package's log folder is a link to /var/log), UTF-8.
std::string Shown(const std::string& path) { return AnsiToUtf8(OwnFileShownPath(path)); }

// What is known of the last run.
struct LastRun {
  enum class Kind { kNone, kUnreadable, kDamaged, kNewerFormat, kRecorded } kind = Kind::kNone;
  std::string problem;  // not kRecorded: why (UTF-8)
  RunRecord record;
  bool running = false;  // its process runs now
  bool fromCopy = false;
  bool mainBehind = false;  // the main record does not tell this run as the copy does
  std::vector<std::string> notes;
};

// The copy is shown: say why the main record does not tell the run.
void ExplainCopy(const LatestRecord& latest, LastRun& last) {
  const std::string main = Shown(latest.main.path);
  const std::string copy = Shown(latest.copy.path);
  std::string why;
  switch (latest.main.state) {
    case RecordFileState::kMissing:
      why = main + " is missing";
      break;
    case RecordFileState::kRead:
      // The copy is written first: without a problem of the run's files, the main record follows
      // at once. With one, a write of it failed.
      if (latest.record.fileProblems.empty()) return;
      why = main + " tells an earlier state of the runs";
      break;
    default:
      why = main + ": " + latest.main.problem;
      break;
  }
  last.mainBehind = true;
  last.notes.push_back("the run record could not be written (" + why + "); this is its copy " +
                       copy);
}

LastRun FindLastRun(const StatusFiles& files) {
  LastRun last;
  const std::string& directory = files.recordDirectory;
  FileVersion version;
  if (ReadFileVersion(directory, version)) {
    std::vector<DirectoryEntry> entries;
    if (!ListDirectory(directory, entries)) {
      last.kind = LastRun::Kind::kUnreadable;
      last.problem = "the folder " + Shown(directory) + " cannot be read (the agent's account can)";
      return last;
    }
  }
  const LatestRecord latest = ReadLatestRecord(directory, files.stateDirectory);
  if (latest.known) {
    last.kind = LastRun::Kind::kRecorded;
    last.record = latest.record;
    last.fromCopy = latest.fromCopy;
    if (latest.fromCopy) ExplainCopy(latest, last);
    if (last.record.state == RunState::kRunning) {
      last.running = IsAgentProcessRunning(last.record.pid, last.record.executable);
      if (!last.running) last.record.state = RunState::kUnfinished;
    }
    return last;
  }
  const std::string path = Shown(latest.main.path);
  switch (latest.main.state) {
    case RecordFileState::kMissing:
    case RecordFileState::kRead:
      break;
    case RecordFileState::kUnreadable:
      last.kind = LastRun::Kind::kUnreadable;
      last.problem = "the run record " + path + " cannot be read: " + latest.main.problem;
      break;
    case RecordFileState::kDamaged:
      last.kind = LastRun::Kind::kDamaged;
      last.problem = "the run record " + path + " is damaged: " + latest.main.problem +
                     " (the next run sets it aside)";
      break;
    case RecordFileState::kNewerFormat:
      last.kind = LastRun::Kind::kNewerFormat;
      last.problem = "the run record " + path + " was " + latest.main.problem;
      break;
  }
  return last;
}

// The newest ended run of the history other than `running` (a start that found another agent
// is no run).
const RunRecord* LatestEndedRun(const RunHistory& history, const LastRun& last) {
  for (auto it = history.runs.rbegin(); it != history.runs.rend(); ++it) {
    if (!IsEndedRun(*it)) continue;
    if (last.running && it->pid == last.record.pid && it->started == last.record.started) continue;
    return &*it;
  }
  return nullptr;
}

// The end of the newest completed run (with or without failures) that the record or the history
// knows; false when none.
bool LatestCompletedEnd(const LastRun& last, const RunHistory& history, int64_t& ended) {
  bool found = false;
  auto consider = [&](const RunRecord& r) {
    int64_t at = 0;
    if (r.state == RunState::kCompleted && ParseUtcText(r.ended, at) && (!found || at > ended)) {
      ended = at;
      found = true;
    }
  };
  if (last.kind == LastRun::Kind::kRecorded) consider(last.record);
  for (const RunRecord& r : history.runs) consider(r);
  return found;
}

int ExitStatusOf(const RunRecord& record) {
  return CompletedWithoutFailure(record) ? kStatusCompleted : kStatusFailed;
}

std::string TimesText(const RunRecord& record) {
  std::string text = "started " + record.started;
  if (!record.ended.empty()) text += ", ended " + record.ended;
  return text + ", pid " + std::to_string(record.pid) + ", version " + OneLine(record.version);
}

std::string WaitingText(const RunRecord& record, bool running, int64_t now) {
  int64_t since = 0;
  const std::string age =
      ParseUtcText(record.waitingSince, since) ? " (" + DurationText(now - since) + ")" : "";
  return std::string(running ? "waiting" : "it was waiting") + " since " + record.waitingSince +
         age + " for the process " + OneLine(record.waitingFor) + " to end";
}

void AppendRunText(const LastRun& last, int64_t now, std::string& text) {
  const RunRecord& record = last.record;
  text += "  " + TimesText(record) + "\n";
  if (!record.waitingFor.empty()) text += "  " + WaitingText(record, last.running, now) + "\n";
  for (const std::string& problem : record.fileProblems) {
    text += "  agent file problem: " + OneLine(problem) + "\n";
  }
  if (!HasRunDetails(record)) return;
  text += "  " + RunDetailsText(record) + "\n";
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

// The verdict line without "Quillmark: ", and the exit status before --max-age.
int Verdict(const LastRun& last, const RunHistory& history, const std::string& recordDirectory,
            int64_t now, std::string& verdict) {
  switch (last.kind) {
    case LastRun::Kind::kNone:
      verdict = "no run is recorded in " + Shown(recordDirectory);
      return kStatusNoRun;
    case LastRun::Kind::kUnreadable:
    case LastRun::Kind::kDamaged:
    case LastRun::Kind::kNewerFormat:
      verdict = last.problem;
      return kStatusFailed;
    case LastRun::Kind::kRecorded:
      break;
  }
  if (!last.running) {
    verdict = "the last run " + RunVerdictText(last.record) + ", " + WhenText(last.record, now);
    return last.mainBehind ? kStatusFailed : ExitStatusOf(last.record);
  }
  // The run in progress has no verdict yet: the status is that of the run before it.
  verdict = "an agent is running now (pid " + std::to_string(last.record.pid) + ", " +
            WhenText(last.record, now) + ")";
  const RunRecord* before = LatestEndedRun(history, last);
  if (before == nullptr) {
    verdict += "; no earlier run is recorded";
    return kStatusNoRun;
  }
  verdict += "; the run before it " + RunVerdictText(*before) + ", " + WhenText(*before, now);
  return ExitStatusOf(*before);
}

}  // namespace

bool ParseAge(const std::string& text, int64_t& seconds) {
  size_t digits = 0;
  int64_t value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    if (digits >= 9) return false;
    value = value * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return false;
  const std::string unit = text.substr(digits);
  int64_t scale = 0;
  if (unit.empty() || unit == "s") {
    scale = 1;
  } else if (unit == "m" || unit == "min") {
    scale = 60;
  } else if (unit == "h") {
    scale = 3600;
  } else if (unit == "d") {
    scale = 86400;
  } else {
    return false;
  }
  if (value == 0 || value > kMaxAgeLimit / scale) return false;
  seconds = value * scale;
  return true;
}

bool ParseStatusCommand(const std::vector<std::string>& arguments, StatusOptions& options,
                        std::string& error) {
  if (arguments.empty() || arguments[0] != "--status") return false;
  options = StatusOptions();
  bool history = false;
  bool maxAge = false;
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
    } else if (arguments[i] == "--max-age" && !maxAge) {
      maxAge = true;
      if (i + 1 >= arguments.size() || !ParseAge(arguments[i + 1], options.maxAgeSeconds)) {
        error = "--max-age needs an age such as 90m, 2h or 1d (from 1 s to 400 days)";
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

int RunStatusCommand(const StatusOptions& options, const StatusFiles& files, int64_t now,
                     std::string& output) {
  const LastRun last = FindLastRun(files);
  RunHistory history;
  std::string historyError;
  const bool historyRead =
      ReadRunHistory(files.recordDirectory + kHistoryFileName, history, historyError);

  std::string verdict;
  int status = Verdict(last, history, files.recordDirectory, now, verdict);
  int64_t completedEnd = 0;
  const bool completed = LatestCompletedEnd(last, history, completedEnd);
  if (options.maxAgeSeconds > 0 && status != kStatusNoRun &&
      (!completed || now - completedEnd > options.maxAgeSeconds)) {
    status = kStatusFailed;
    verdict += "; no run completed in the last " + DurationText(options.maxAgeSeconds);
    verdict += completed ? " (the latest ended " + UtcText(completedEnd) + ", " +
                               DurationText(now - completedEnd) + " ago)"
                         : " (none is recorded)";
  }

  const size_t shown = std::min(options.history, history.runs.size());
  if (options.json) {
    Json::Value report(Json::objectValue);
    report["version"] = kAgentVersion;
    report["status"] = status;
    report["verdict"] = verdict;
    report["agentRunning"] = last.running;
    const bool recorded = last.kind == LastRun::Kind::kRecorded;
    report["lastRun"] = recorded ? RunRecordToJson(last.record) : Json::Value();
    if (recorded) report["recordSource"] = last.fromCopy ? "copy" : "main";
    int64_t ended = 0;
    if (recorded && ParseUtcText(last.record.ended, ended)) {
      report["endedSecondsAgo"] = static_cast<Json::Int64>(now - ended);
    }
    Json::Value& latest = report["lastCompletedRun"] = Json::Value();
    if (completed) {
      latest["ended"] = UtcText(completedEnd);
      latest["secondsAgo"] = static_cast<Json::Int64>(now - completedEnd);
    }
    if (options.maxAgeSeconds > 0) {
      report["maxAgeSeconds"] = static_cast<Json::Int64>(options.maxAgeSeconds);
    }
    if (!last.problem.empty()) report["problem"] = last.problem;
    Json::Value& notes = report["notes"] = Json::Value(Json::arrayValue);
    for (const std::string& note : last.notes) notes.append(note);
    if (options.history > 0) {
      Json::Value& list = report["history"] = Json::Value(Json::arrayValue);
      for (size_t i = 0; i < shown; ++i) {
        list.append(RunRecordToJson(history.runs[history.runs.size() - 1 - i]));
      }
      report["historyDamagedLines"] = static_cast<Json::UInt64>(history.damagedLines);
      if (!historyRead) report["historyProblem"] = historyError;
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
    for (const std::string& note : last.notes) line += "; " + note;
    if (!last.record.fileProblems.empty() && last.notes.empty()) {
      line += "; agent file problem: " + last.record.fileProblems.front();
    }
    output = Utf8ToAnsi(OneLine(line) + "\n");
    return status;
  }

  std::string text = "Quillmark: " + verdict + "\n";
  for (const std::string& note : last.notes) text += "  note: " + note + "\n";
  if (last.kind == LastRun::Kind::kRecorded) AppendRunText(last, now, text);
  if (options.history > 0) {
    text += "\nHistory, newest first (" + std::to_string(shown) + " of " +
            std::to_string(history.runs.size()) + "):\n";
    for (size_t i = 0; i < shown; ++i) {
      text += HistoryLine(history.runs[history.runs.size() - 1 - i]);
    }
    if (history.damagedLines > 0) {
      text += "  (" + std::to_string(history.damagedLines) + " damaged lines skipped)\n";
    }
    if (!historyRead) text += "  " + historyError + "\n";
  }
  // Record texts are UTF-8; the console of the agent's platform takes the ANSI code page.
  output = Utf8ToAnsi(text);
  return status;
}
