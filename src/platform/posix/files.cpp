#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

extern const char kPathSeparator = '/';

namespace {

std::mutex& OverrideMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::string& ModuleDirectoryOverride() {
  static std::string* directory = new std::string();
  return *directory;
}

bool IsDirectoryEntry(const std::string& directory, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
  // Unknown types (some file systems) and links are decided by what they lead to.
  struct stat status;
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += entry.d_name;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string ModuleFilePath() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < path.size()) {
      path.resize(static_cast<size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string ModuleDirectory() {
  {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    if (!ModuleDirectoryOverride().empty()) return ModuleDirectoryOverride();
  }
  std::string path = ModuleFilePath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string("./");
  return path.substr(0, slash + 1);
}

void SetModuleDirectoryForTesting(const std::string& directory) {
  std::lock_guard<std::mutex> lock(OverrideMutex());
  ModuleDirectoryOverride() = directory;
}

bool SetWorkingDirectory(const std::string& directory) { return chdir(directory.c_str()) == 0; }

bool ListDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries) {
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return false;
  std::vector<DirectoryEntry> listed;
  while (const dirent* entry = readdir(stream)) {
    DirectoryEntry item;
    item.name = entry->d_name;
    item.isDirectory = IsDirectoryEntry(directory, *entry);
    listed.push_back(std::move(item));
  }
  closedir(stream);
  entries.swap(listed);
  return true;
}

bool IsReadableByOthers(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  return (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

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
