// What tells one state of a file from another.
#pragma once

#include <string>

// A file's identity, size and last write time.
struct FileVersion {
  unsigned long long id = 0;  // inode (Linux); 0 on Windows, where the path names the file
  unsigned long long size = 0;
  long long modified = 0;  // system-specific units, only compared
  bool operator==(const FileVersion& other) const {
    return id == other.id && size == other.size && modified == other.modified;
  }
};

// False when the file cannot be examined.
bool ReadFileVersion(const std::string& path, FileVersion& version);
