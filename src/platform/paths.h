// Where the agent is: the executable's path and folder, the working directory, and the names of
// the files it keeps beside itself.
#pragma once

#include <string>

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

// `path` itself when it is absolute, else the same relative name in the executable's folder
// (ModuleDirectory()).
std::string PathBesideModule(const std::string& path);

// The file `path` names, as people should look for it: absolute, with links resolved (on Linux a
// link to a missing file gives the missing target). `path` itself when it cannot be resolved, or
// on Windows when the full name is outside the ANSI code page.
std::string RealFilePath(const std::string& path);
