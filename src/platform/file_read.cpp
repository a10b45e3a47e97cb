// The parts of the bounded file reading that are the same on every system.
#include "platform/file_read.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "codec/text.h"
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
Message ReadUpToLimit(JudgedFile* file, size_t limit, std::string& contents) {
  contents.clear();
  char buffer[65536];
  for (;;) {
    const long long got =
        ReadJudgedFile(file, buffer, std::min(sizeof buffer, limit + 1 - contents.size()));
    if (got < 0) return Message(TextId::kFileReadFailed);
    contents.append(buffer, static_cast<size_t>(got));
    if (contents.size() > limit) return TooLargeReason(limit);
    if (got == 0) return Message();
  }
}

// Ends a refused read or examination: `why` goes to `reason` when given, else to the log unless
// the file is missing. Always false.
bool RefuseFile(const std::string& path, const Message& why, Message* reason) {
  if (reason != nullptr) {
    *reason = why;
  } else if (!IsMissingFileReason(why)) {
    LogUnreadFile(path, why);
  }
  return false;
}

// Opens and judges `path`, then reads it through that one handle into `contents` (when given).
// A file failing `trust` is refused, unless `trustProblem` is given to receive why.
bool ReadJudged(const std::string& path, size_t limit, FileTrust trust, std::string* contents,
                Message* trustProblem, Message* reason) {
  Message why;
  JudgedFile* file = OpenJudgedFile(path, limit, why);
  if (file == nullptr) return RefuseFile(path, why, reason);
  CallOpenedHook(path);
  why = JudgedFileTrustProblem(file, trust);
  if (trustProblem != nullptr) {
    *trustProblem = why;
    why = Message();
  }
  if (why.empty() && contents != nullptr) why = ReadUpToLimit(file, limit, *contents);
  CloseJudgedFile(file);
  if (!why.empty()) return RefuseFile(path, why, reason);
  if (reason != nullptr) *reason = Message();
  return true;
}

}  // namespace

bool IsMissingFileReason(const Message& reason) {
  return reason.fromCatalogue() && reason.id() == TextId::kFileMissing;
}

void LogUnreadFile(const std::string& path, const Message& reason) {
  aprintf1("file not read, %s: %s", Utf8ToAnsi(reason.English()).c_str(), path.c_str());
  aprintf1("\n");
}

Message TooLargeReason(size_t limit) { return Message(TextId::kFileTooLarge, limit); }

bool ExamineFile(const std::string& path, size_t limit, FileTrust trust, Message* reason) {
  return ReadJudged(path, limit, trust, nullptr, nullptr, reason);
}

bool ReadBoundedFile(const std::string& path, size_t limit, std::string& contents, FileTrust trust,
                     Message* reason) {
  return ReadJudged(path, limit, trust, &contents, nullptr, reason);
}

bool ReadBoundedFileJudging(const std::string& path, size_t limit, FileTrust trust,
                            std::string& contents, Message& trustProblem, Message* reason) {
  trustProblem = Message();
  return ReadJudged(path, limit, trust, &contents, &trustProblem, reason);
}

void SetFileOpenedHookForTesting(std::function<void(const std::string& path)> hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  OpenedHook() = std::move(hook);
}
