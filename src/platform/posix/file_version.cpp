#include "platform/file_version.h"

#include <sys/stat.h>

bool ReadFileVersion(const std::string& path, FileVersion& version) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  version.id = static_cast<unsigned long long>(status.st_ino) ^
               (static_cast<unsigned long long>(status.st_dev) << 32);
  version.size = static_cast<unsigned long long>(status.st_size);
  version.modified = static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL +
                     static_cast<long long>(status.st_mtim.tv_nsec);
  return true;
}
