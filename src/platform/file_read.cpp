// The parts of the bounded file reading that are the same on every system.
#include "platform/file_read.h"

#include <algorithm>

#include "diag/aprintf.h"
#include "platform/judged_file.h"

namespace {

// Fills `contents` from `file`, reading one byte past `limit` rather than trusting the size, which
// may grow meanwhile. Empty when the whole file was read, else the reason it was not.
std::string ReadUpToLimit(JudgedFile* file, size_t limit, std::string& contents) {
  contents.clear();
  char buffer[65536];
  for (;;) {
    const long long got =
        ReadJudgedFile(file, buffer, std::min(sizeof buffer, limit + 1 - contents.size()));
    if (got < 0) return "read failed";
    contents.append(buffer, static_cast<size_t>(got));
    if (contents.size() > limit) return TooLargeReason(limit);
    if (got == 0) return std::string();
  }
}

// Ends a refused read or examination: `why` goes to `reason` when given, else to the log unless
// the file is missing. Always false.
bool RefuseFile(const std::string& path, const std::string& why, std::string* reason) {
  if (reason != nullptr) {
    *reason = why;
  } else if (why != kMissingFileReason) {
    LogUnreadFile(path, why);
  }
  return false;
}

}  // namespace

void LogUnreadFile(const std::string& path, const std::string& reason) {
  aprintf1("file not read, %s: %s", reason.c_str(), path.c_str());
  aprintf1("\n");
}

std::string TooLargeReason(size_t limit) {
  return "larger than " + std::to_string(limit) + " bytes";
}

bool ExamineFile(const std::string& path, size_t limit, FileTrust trust, std::string* reason) {
  std::string why;
  JudgedFile* file = OpenJudgedFile(path, limit, trust, why);
  if (file == nullptr) return RefuseFile(path, why, reason);
  CloseJudgedFile(file);
  if (reason != nullptr) reason->clear();
  return true;
}

bool ReadBoundedFile(const std::string& path, size_t limit, std::string& contents, FileTrust trust,
                     std::string* reason) {
  std::string why;
  JudgedFile* file = OpenJudgedFile(path, limit, trust, why);
  if (file == nullptr) return RefuseFile(path, why, reason);
  why = ReadUpToLimit(file, limit, contents);
  CloseJudgedFile(file);
  if (!why.empty()) return RefuseFile(path, why, reason);
  if (reason != nullptr) reason->clear();
  return true;
}
