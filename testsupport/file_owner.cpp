#include "testsupport/file_owner.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace file_owner {

bool Supported() { return true; }
bool RunningAsRoot() { return geteuid() == 0; }
bool GiveToAnotherAccount(const std::string& path) {
  return chown(path.c_str(), 65534, static_cast<gid_t>(-1)) == 0;
}
bool ReplaceWithPipe(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  return mkfifo(path.c_str(), 0600) == 0;
}

}  // namespace file_owner

#else

namespace file_owner {

bool Supported() { return false; }
bool RunningAsRoot() { return false; }
bool GiveToAnotherAccount(const std::string&) { return false; }
bool ReplaceWithPipe(const std::string&) { return false; }

}  // namespace file_owner

#endif
