#include "app/status.h"

#include <json/value.h>

#include <algorithm>

#include "app/entry.h"
#include "codec/text.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/file_version.h"
#include "platform/own_file.h"
#include "record/record_files.h"
#include "record/run_history.h"
#include "record/run_record_json.h"
#include "record/run_recorder.h"
#include "record/run_text.h"

namespace {

constexpr size_t kMaxHistoryShown = 1000;
constexpr int64_t kMaxAgeLimit = int64_t{400} * 86400;

// One line of the journal whatever the values hold (a path may have a line feed): control
// characters become '?', but for the marks of values in a test build.
std::string OneJournalLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    line += control && c != kValueStart && c != kValueEnd ? '?' : c;
  }
  return line + "\n";
}

// What is known of the last run.
struct LastRun {
  enum class Kind { kNone, kUnreadable, kDamaged, kNewerFormat, kRecorded } kind = Kind::kNone;
  Message problem;  // not kRecorded: why
  RunRecord record;
  bool running = false;  // its process runs now
  bool fromCopy = false;
  bool mainBehind = false;  // the main record does not tell this run as the copy does
  std::vector<Message> notes;
};

// The copy is shown: say why the main record does not tell the run.
void ExplainCopy(const LatestRecord& latest, LastRun& last) {
  const std::string main = OwnFileShownPath(latest.main.path);
  const std::string copy = OwnFileShownPath(latest.copy.path);
  Message why;
  switch (latest.main.state) {
    case RecordFileState::kMissing:
      why = Message(TextId::kStatusMainMissing, main);
      break;
    case RecordFileState::kRead:
      // The copy is written first: without a problem of the run's files, the main record follows
      // at once. With one, a write of it failed.
      if (latest.record.fileProblems.empty()) return;
      why = Message(TextId::kStatusMainBehind, main);
      break;
    default:
      why = Message(TextId::kWhyAndWhere, main, latest.main.problem);
      break;
  }
  last.mainBehind = true;
  last.notes.push_back(Message(TextId::kStatusCopyShown, why, copy));
}

LastRun FindLastRun(const StatusFiles& files) {
  LastRun last;
  const std::string& directory = files.recordDirectory;
  FileVersion version;
  if (ReadFileVersion(directory, version)) {
    std::vector<DirectoryEntry> entries;
    if (!ListDirectory(directory, entries)) {
      last.kind = LastRun::Kind::kUnreadable;
      last.problem = Message(TextId::kStatusFolderUnreadable, OwnFileShownPath(directory));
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
  const std::string path = OwnFileShownPath(latest.main.path);
  switch (latest.main.state) {
    case RecordFileState::kMissing:
    case RecordFileState::kRead:
      break;
    case RecordFileState::kUnreadable:
      last.kind = LastRun::Kind::kUnreadable;
      last.problem = Message(TextId::kStatusRecordUnreadable, path, latest.main.problem);
      break;
    case RecordFileState::kDamaged:
      last.kind = LastRun::Kind::kDamaged;
      last.problem = Message(TextId::kStatusRecordDamaged, path, latest.main.problem);
      break;
    case RecordFileState::kNewerFormat:
      last.kind = LastRun::Kind::kNewerFormat;
      last.problem = Message(TextId::kRecordWasNewer, path, latest.main.problem);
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

Message TimesText(const RunRecord& record) {
  const std::string version = OneLine(record.version);
  return record.ended.empty() ? Message(TextId::kStatusTimes, record.started, record.pid, version)
                              : Message(TextId::kStatusTimesEnded, record.started, record.ended,
                                        record.pid, version);
}

Message WaitingText(const RunRecord& record, bool running, int64_t now) {
  int64_t since = 0;
  const std::string process = OneLine(record.waitingFor);
  if (!ParseUtcText(record.waitingSince, since)) {
    return Message(running ? TextId::kStatusWaiting : TextId::kStatusWasWaiting,
                   OneLine(record.waitingSince), process);
  }
  return Message(running ? TextId::kStatusWaitingAge : TextId::kStatusWasWaitingAge,
                 record.waitingSince, DurationText(now - since), process);
}

void AppendRunText(const LastRun& last, int64_t now, Language language, std::string& text) {
  const RunRecord& record = last.record;
  auto line = [&](const char* indent, const Message& message) {
    text += indent + message.ForPeople(language) + "\n";
  };
  line("  ", TimesText(record));
  if (!record.waitingFor.empty()) line("  ", WaitingText(record, last.running, now));
  for (const Message& problem : FileProblemsOf(record)) {
    line("  ", Message(TextId::kStatusAgentFileProblem, problem));
  }
  if (!HasRunDetails(record)) return;
  line("  ", RunDetailsText(record));
  for (const TaxpayerRecord& t : record.taxpayers) {
    line("  ", TaxpayerText(t));
    for (const std::string& summary : t.summaryLines) {
      line("      ", Message::Verbatim(OneLine(summary)));
    }
    if (t.summaryLinesOmitted > 0)
      line("      ", Message(TextId::kMoreLines, t.summaryLinesOmitted));
  }
}

Message HistoryLine(const RunRecord& record) {
  const Message verdict = RunVerdictText(record);
  return HasRunDetails(record) ? Message(TextId::kWithHint, verdict, RunDetailsText(record))
                               : verdict;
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
            int64_t now, Message& verdict) {
  switch (last.kind) {
    case LastRun::Kind::kNone:
      verdict = Message(TextId::kStatusNoRun, OwnFileShownPath(recordDirectory));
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
    verdict =
        Message(TextId::kStatusLastRun, RunVerdictText(last.record), WhenText(last.record, now));
    return last.mainBehind ? kStatusFailed : ExitStatusOf(last.record);
  }
  // The run in progress has no verdict yet: the status is that of the run before it.
  verdict = Message(TextId::kStatusAgentRunning, last.record.pid, WhenText(last.record, now));
  const RunRecord* before = LatestEndedRun(history, last);
  if (before == nullptr) {
    verdict = Message(TextId::kStatusNoEarlierRun, verdict);
    return kStatusNoRun;
  }
  verdict =
      Message(TextId::kStatusRunBefore, verdict, RunVerdictText(*before), WhenText(*before, now));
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
                        Message& error) {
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
        error = Message(TextId::kStatusHistoryNeedsCount, kMaxHistoryShown);
        return true;
      }
      ++i;
    } else if (arguments[i] == "--max-age" && !maxAge) {
      maxAge = true;
      if (i + 1 >= arguments.size() || !ParseAge(arguments[i + 1], options.maxAgeSeconds)) {
        error = Message(TextId::kStatusMaxAgeNeedsAge);
        return true;
      }
      ++i;
    } else {
      error = Message(TextId::kStatusUnexpectedArgument, AnsiToUtf8(arguments[i]));
      return true;
    }
  }
  return true;
}

int RunStatusCommand(const StatusOptions& options, const StatusFiles& files, int64_t now,
                     Language language, std::string& output) {
  const LastRun last = FindLastRun(files);
  RunHistory history;
  Message historyError;
  const bool historyRead =
      ReadRunHistory(files.recordDirectory + kHistoryFileName, history, historyError);

  Message verdict;
  int status = Verdict(last, history, files.recordDirectory, now, verdict);
  int64_t completedEnd = 0;
  const bool completed = LatestCompletedEnd(last, history, completedEnd);
  if (options.maxAgeSeconds > 0 && status != kStatusNoRun &&
      (!completed || now - completedEnd > options.maxAgeSeconds)) {
    status = kStatusFailed;
    verdict =
        completed
            ? Message(TextId::kStatusNoRunWithin, verdict, DurationText(options.maxAgeSeconds),
                      UtcText(completedEnd), DurationText(now - completedEnd))
            : Message(TextId::kStatusNoRunWithinNone, verdict, DurationText(options.maxAgeSeconds));
  }

  const size_t shown = std::min(options.history, history.runs.size());
  if (options.json) {
    Json::Value report(Json::objectValue);
    report["version"] = kAgentVersion;
    report["status"] = status;
    report["verdict"] = verdict.English();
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
    if (!last.problem.empty()) report["problem"] = last.problem.English();
    Json::Value& notes = report["notes"] = Json::Value(Json::arrayValue);
    for (const Message& note : last.notes) notes.append(note.English());
    if (options.history > 0) {
      Json::Value& list = report["history"] = Json::Value(Json::arrayValue);
      for (size_t i = 0; i < shown; ++i) {
        list.append(RunRecordToJson(history.runs[history.runs.size() - 1 - i]));
      }
      report["historyDamagedLines"] = static_cast<Json::UInt64>(history.damagedLines);
      if (!historyRead) report["historyProblem"] = historyError.English();
    }
    // JSON is UTF-8 for the programs that read it, in English; ASCII through Quillmark.com.
    output = IndentedJsonText(report, ConsoleJsonIsAscii());
    return status;
  }

  if (options.brief) {
    Message line = verdict;
    if (last.kind == LastRun::Kind::kRecorded && !last.running && HasRunDetails(last.record)) {
      line = Message(TextId::kWithHint, line, RunDetailsText(last.record));
    }
    for (const Message& note : last.notes) line = Message(TextId::kWithHint, line, note);
    if (!last.record.fileProblems.empty() && last.notes.empty()) {
      line = Message(TextId::kWithHint, line,
                     Message(TextId::kStatusAgentFileProblem, FileProblemsOf(last.record).front()));
    }
    output = ConsoleText(OneJournalLine(Message(TextId::kStatusLine, line).ForPeople(language)));
    return status;
  }

  std::string text = Message(TextId::kStatusLine, verdict).ForPeople(language) + "\n";
  for (const Message& note : last.notes) {
    text += "  " + Message(TextId::kStatusNote, note).ForPeople(language) + "\n";
  }
  if (last.kind == LastRun::Kind::kRecorded) AppendRunText(last, now, language, text);
  if (options.history > 0) {
    text += "\n" +
            Message(TextId::kStatusHistoryHeading, shown, history.runs.size()).ForPeople(language) +
            "\n";
    for (size_t i = 0; i < shown; ++i) {
      const RunRecord& run = history.runs[history.runs.size() - 1 - i];
      text += "  " + Message::Verbatim(run.started).ForPeople(language) + "  " +
              HistoryLine(run).ForPeople(language) + "\n";
    }
    if (history.damagedLines > 0) {
      text +=
          "  " +
          Message(TextId::kStatusDamagedLinesSkipped, history.damagedLines).ForPeople(language) +
          "\n";
    }
    if (!historyRead) text += "  " + historyError.ForPeople(language) + "\n";
  }
  // Record texts are UTF-8; the console of the agent's platform may take the ANSI code page.
  output = ConsoleText(text);
  return status;
}
