// The executable's location, the working directory, directory listings and file permissions.
#pragma once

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
