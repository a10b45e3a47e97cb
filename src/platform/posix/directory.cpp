#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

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
