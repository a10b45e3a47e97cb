#include "record/run_history.h"

#include "codec/text.h"
#include "platform/file_write.h"
#include "platform/own_file.h"
#include "record/record_files.h"
#include "record/run_record_json.h"

namespace {

// The lines of `text`, each with its line feed; a last line without one is kept as it is (an
// append cut short by a crash, which the readers skip as damaged).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// A whole line that holds a run record (of this format or a newer one, which is kept too).
bool IsRecordLine(const std::string& line) {
  if (line.empty() || line.back() != '\n') return false;
  RunRecord record;
  Message error;
  bool newer = false;
  return ParseRunRecord(line, record, error, &newer) || newer;
}

std::string Joined(const std::vector<std::string>& lines, size_t from) {
  std::string text;
  for (size_t i = from; i < lines.size(); ++i) text += lines[i];
  return text;
}

}  // namespace

bool AddRunToHistory(const std::string& path, const RunRecord& record, Message& error,
                     std::string& setAside, size_t maxRuns, size_t maxBytes) {
  setAside.clear();
  const std::string line = RunRecordLine(record);
  OwnFileLock lock;
  const std::string lockPath = path + ".lock";
  OwnFileStatus lockStatus;
  if (!lock.Lock(lockPath, error, &lockStatus)) {
    std::string movedTo;
    if (lockStatus != OwnFileStatus::kNotAFile || !SetDamagedFileAside(lockPath, movedTo, error) ||
        !lock.Lock(lockPath, error)) {
      error = Message(TextId::kHistoryCannotLock, AnsiToUtf8(lockPath), error);
      return false;
    }
  }

  std::string text;
  Message readError;
  const OwnFileStatus read = ReadOwnFile(path, kHistoryFileLimit, text, readError);
  if (read == OwnFileStatus::kFailed) {
    // Unreadable as it stands: the run goes in all the same, the cut waits for a later run.
    return AppendLineToFile(path, line, error) == OwnFileStatus::kOk;
  }
  bool setOldAside = read == OwnFileStatus::kNotAFile || read == OwnFileStatus::kTooLarge;
  std::vector<std::string> lines;
  for (std::string& old : Lines(text)) {
    if (IsRecordLine(old)) {
      lines.push_back(std::move(old));
    } else {
      setOldAside = true;  // kept aside for support; the new history holds the good lines
    }
  }
  if (setOldAside && !SetDamagedFileAside(path, setAside, error)) {
    error = Message(TextId::kHistoryCannotSetAside, error);
    return false;
  }
  lines.push_back(line);

  size_t keep = 0;
  size_t bytes = 0;
  while (keep < lines.size() && keep < maxRuns &&
         bytes + lines[lines.size() - 1 - keep].size() <= maxBytes) {
    bytes += lines[lines.size() - 1 - keep].size();
    ++keep;
  }
  if (keep == 0) keep = 1;  // a run is never dropped from the history it was added to
  if (!setOldAside && keep == lines.size()) {
    return AppendLineToFile(path, line, error) == OwnFileStatus::kOk;
  }
  return ReplaceFileContents(path, Joined(lines, lines.size() - keep), error);
}

bool ReadRunHistory(const std::string& path, RunHistory& history, Message& error) {
  history = RunHistory();
  std::string text;
  Message reason;
  const OwnFileStatus status = ReadOwnFile(path, kHistoryFileLimit, text, reason);
  if (status == OwnFileStatus::kMissing) return true;
  if (status != OwnFileStatus::kOk) {
    error = Message(TextId::kHistoryUnreadable, AnsiToUtf8(path), reason);
    return false;
  }
  for (const std::string& line : Lines(text)) {
    RunRecord record;
    Message lineError;
    if (line.empty() || line.back() != '\n' || !ParseRunRecord(line, record, lineError)) {
      ++history.damagedLines;
      continue;
    }
    history.runs.push_back(std::move(record));
  }
  return true;
}
