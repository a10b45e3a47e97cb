// The parts of the file functions that are the same on every system.
#include "platform/files.h"

#include <algorithm>

#include "diag/aprintf.h"
#include "platform/files_common.h"

void LogUnreadFile(const std::string& path, const std::string& reason) {
  aprintf1("file not read, %s: %s", reason.c_str(), path.c_str());
  aprintf1("\n");
}

std::string ReadUpToLimit(const std::function<long long(char*, size_t)>& readChunk, size_t limit,
                          std::string& contents) {
  contents.clear();
  char buffer[65536];
  for (;;) {
    const long long got = readChunk(buffer, std::min(sizeof buffer, limit + 1 - contents.size()));
    if (got < 0) return "read failed";
    contents.append(buffer, static_cast<size_t>(got));
    if (contents.size() > limit) return "larger than " + std::to_string(limit) + " bytes";
    if (got == 0) return std::string();
  }
}

bool RefuseFile(const std::string& path, const std::string& why, std::string* reason) {
  if (reason != nullptr) {
    *reason = why;
  } else if (why != kMissingFileReason) {
    LogUnreadFile(path, why);
  }
  return false;
}
