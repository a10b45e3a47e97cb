// The parts of the bounded file reading that are the same on every system.
#include "platform/file_read.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "diag/aprintf.h"
#include "platform/judged_file.h"

namespace {

std::mutex& HookMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

std::function<void(const std::string&)>& OpenedHook() {
  static auto* hook = new std::function<void(const std::string&)>();
  return *hook;
}

void CallOpenedHook(const std::string& path) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    hook = OpenedHook();
  }
  if (hook) hook(path);
}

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

// Opens and judges `path`, then reads it through that one handle. A file failing `trust` is
// refused, unless `trustProblem` is given to receive why.
bool ReadJudged(const std::string& path, size_t limit, FileTrust trust, std::string& contents,
                std::string* trustProblem, std::string* reason) {
  std::string why;
  JudgedFile* file = OpenJudgedFile(path, limit, why);
  if (file == nullptr) return RefuseFile(path, why, reason);
  CallOpenedHook(path);
  why = JudgedFileTrustProblem(file, trust);
  if (trustProblem != nullptr) {
    *trustProblem = why;
    why.clear();
  }
  if (why.empty()) why = ReadUpToLimit(file, limit, contents);
  CloseJudgedFile(file);
  if (!why.empty()) return RefuseFile(path, why, reason);
  if (reason != nullptr) reason->clear();
  return true;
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
  JudgedFile* file = OpenJudgedFile(path, limit, why);
  if (file == nullptr) return RefuseFile(path, why, reason);
  CallOpenedHook(path);
  why = JudgedFileTrustProblem(file, trust);
  CloseJudgedFile(file);
  if (!why.empty()) return RefuseFile(path, why, reason);
  if (reason != nullptr) reason->clear();
  return true;
}

bool ReadBoundedFile(const std::string& path, size_t limit, std::string& contents, FileTrust trust,
                     std::string* reason) {
  return ReadJudged(path, limit, trust, contents, nullptr, reason);
}

bool ReadBoundedFileJudging(const std::string& path, size_t limit, FileTrust trust,
                            std::string& contents, std::string& trustProblem, std::string* reason) {
  trustProblem.clear();
  return ReadJudged(path, limit, trust, contents, &trustProblem, reason);
}

void SetFileOpenedHookForTesting(std::function<void(const std::string& path)> hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  OpenedHook() = std::move(hook);
}
