// The parts of the file functions that are the same on every system.
#include "platform/files.h"

#include "diag/aprintf.h"

void LogUnreadFile(const std::string& path, const std::string& reason) {
  aprintf1("file not read, %s: %s", reason.c_str(), path.c_str());
  aprintf1("\n");
}
