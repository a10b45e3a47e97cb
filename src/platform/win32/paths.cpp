#include "platform/paths.h"

#include <windows.h>

#include <mutex>

#include "platform/win32/grown_text.h"
#include "platform/win32/wide_text.h"

extern const char kPathSeparator = '\\';

namespace {

std::mutex& OverrideMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::string& DirectoryOverride() {
  static auto* directory = new std::string();
  return *directory;
}

std::wstring ModuleDirectoryWide() {
  // Cut in UTF-16: in a DBCS code page the byte 0x5C can be the second half of a character.
  std::wstring path = ModuleFilePathWide();
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

}  // namespace

std::string ModuleFilePath() { return WideToAnsi(ModuleFilePathWide()); }

std::string ModuleDirectory() {
  {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    if (!DirectoryOverride().empty()) return DirectoryOverride();
  }
  const std::wstring directory = ModuleDirectoryWide();
  std::string ansi = WideToAnsi(directory);
  // A name the code page cannot spell would come back with '?' in it: name the folder through
  // the working directory instead, which EnterModuleDirectory set from the UTF-16 path.
  if (directory.empty() || AnsiToWide(ansi) != directory) return ".\\";
  return ansi;
}

void SetModuleDirectoryForTesting(const std::string& directory) {
  std::lock_guard<std::mutex> lock(OverrideMutex());
  DirectoryOverride() = directory;
}

bool SetWorkingDirectory(const std::string& directory) {
  return SetCurrentDirectoryW(AnsiToWide(directory).c_str()) != 0;
}

bool EnterModuleDirectory() {
  const std::wstring directory = ModuleDirectoryWide();
  return !directory.empty() && SetCurrentDirectoryW(directory.c_str()) != 0;
}

std::string PathBesideModule(const std::string& path) {
  const bool absolute = (!path.empty() && (path[0] == '\\' || path[0] == '/')) ||
                        (path.size() >= 2 && path[1] == ':');
  if (path.empty() || absolute) return path;
  return ModuleDirectory() + path;
}

std::string RealFilePath(const std::string& path) {
  const std::wstring full = FullPathName(AnsiToWide(path));
  if (full.empty()) return path;
  const std::string ansi = WideToAnsi(full);
  return AnsiToWide(ansi) == full ? ansi : path;
}
