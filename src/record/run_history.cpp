#include "record/run_history.h"

#include "platform/file_read.h"
#include "platform/file_version.h"
#include "platform/file_write.h"
#include "record/run_record_json.h"

namespace {

// The lines of `text`, each with its line feed; a last line without one is kept as it is (an
// append cut short by a crash, which the reader then skips as damaged).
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

}  // namespace

RunRecordFileState ReadRunRecordFile(const std::string& path, RunRecord& record,
                                     std::string& error) {
  std::string text, reason;
  if (!ReadBoundedFile(path, kLastRunFileLimit, text, FileTrust::kAny, &reason)) {
    if (reason == kMissingFileReason) return RunRecordFileState::kMissing;
    LogUnreadFile(path, reason);
    return RunRecordFileState::kUnreadable;
  }
  return ParseRunRecord(text, record, error) ? RunRecordFileState::kRead
                                             : RunRecordFileState::kDamaged;
}

bool AppendRunToHistory(const std::string& path, const RunRecord& record, std::string& error) {
  return AppendToFile(path, RunRecordLine(record), error);
}

bool TrimRunHistory(const std::string& path, size_t maxRuns, size_t maxBytes, std::string& error) {
  std::string text;
  bool oversized = false;
  if (!ReadBoundedFile(path, kHistoryFileLimit, text)) {
    FileVersion version;
    if (!ReadFileVersion(path, version)) return true;  // no history yet
    if (version.size <= kHistoryFileLimit) {
      error = "cannot read the history";
      return false;
    }
    // Larger than any reader accepts: start afresh rather than keep a file nobody can read.
    text.clear();
    oversized = true;
  }
  const std::vector<std::string> lines = Lines(text);
  size_t keep = 0;
  size_t bytes = 0;
  while (keep < lines.size() && keep < maxRuns &&
         bytes + lines[lines.size() - 1 - keep].size() <= maxBytes) {
    bytes += lines[lines.size() - 1 - keep].size();
    ++keep;
  }
  if (keep == lines.size() && !oversized) return true;
  std::string kept;
  kept.reserve(bytes);
  for (size_t i = lines.size() - keep; i < lines.size(); ++i) kept += lines[i];
  return ReplaceFileContents(path, kept, error);
}

bool ReadRunHistory(const std::string& path, RunHistory& history, std::string& error) {
  history = RunHistory();
  std::string text, reason;
  if (!ReadBoundedFile(path, kHistoryFileLimit, text, FileTrust::kAny, &reason)) {
    if (reason == kMissingFileReason) return true;
    LogUnreadFile(path, reason);
    error = "cannot read " + path;
    return false;
  }
  for (const std::string& line : Lines(text)) {
    RunRecord record;
    std::string lineError;
    if (line.empty() || line.back() != '\n' || !ParseRunRecord(line, record, lineError)) {
      ++history.damagedLines;
      continue;
    }
    history.runs.push_back(std::move(record));
  }
  return true;
}
