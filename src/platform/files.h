// The executable's location, the working directory, directory listings and file permissions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Separator of path components: '\\' on Windows, '/' on Linux.
extern const char kPathSeparator;

// Full path of the running executable (ANSI code page).
std::string ModuleFilePath();

// Folder of the running executable, ending with kPathSeparator. On Windows a folder whose name
// the ANSI code page cannot spell is given as ".\\", the working directory, which the agent makes
// that folder at start (EnterModuleDirectory).
std::string ModuleDirectory();

// Test seam: makes ModuleDirectory() return `directory` (which must end with kPathSeparator)
// instead of the executable's folder. An empty text restores the real folder.
void SetModuleDirectoryForTesting(const std::string& directory);

// Makes `directory` the working directory; false on failure.
bool SetWorkingDirectory(const std::string& directory);

// Makes the executable's folder the working directory, from its path as the system spells it
// (on Windows in UTF-16, never through the ANSI code page); false on failure.
bool EnterModuleDirectory();

struct DirectoryEntry {
  std::string name;  // plain name, ANSI code page; "." and ".." included as the system lists them
  bool isDirectory = false;
};

// Replaces `entries` with the entries of `directory` in listing order. False, with `entries`
// unchanged, when it cannot be listed.
bool ListDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries);

// True when a user other than the owner (group or others) may read the file. Always false on
// Windows, where the installer restricts the file's ACL.
bool IsReadableByOthers(const std::string& path);

// Bounds of the outside files the agent reads whole: far above any real file, low enough that a
// huge file or a link to an endless device cannot exhaust the agent's memory.
inline constexpr size_t kIniFileLimit = size_t{1} << 20;  // agree.ini, netcfg.ini, quillmark.ini
inline constexpr size_t kRegistryFileLimit = size_t{16} << 20;  // the .reg stand-in (Linux)
inline constexpr size_t kRegistryValueLimit = size_t{1} << 20;  // one registry value's data

// Replaces `contents` with the whole file `path`. False, with `contents` unspecified, when the
// file cannot be opened, is not a regular file, holds more than `limit` bytes or cannot be read;
// all but the first are logged with the file's name (a missing file is often expected).
bool ReadBoundedFile(const std::string& path, size_t limit, std::string& contents);

// Replaces the file `path` with `contents` in one step: a new file beside it is written, flushed
// to the disk and renamed over the old one, so a reader (or a crash) sees either the old file or
// the new one, never a part. False with `error` set when it failed; the old file is then intact.
bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string& error);

// Appends `text` to the file `path` (created when missing) with one write, flushed to the disk.
// False with `error` set when it failed.
bool AppendToFile(const std::string& path, const std::string& text, std::string& error);

// What tells one state of a file from another: its identity, size and last write time.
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
