#include "platform/files.h"

#include <windows.h>

#include <mutex>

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

// The executable's full path, however long (the buffer grows until the name fits).
std::wstring ModuleFilePathWide() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string ModuleFilePath() { return WideToAnsi(ModuleFilePathWide()); }

std::string ModuleDirectory() {
  {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    if (!DirectoryOverride().empty()) return DirectoryOverride();
  }
  // Cut in UTF-16: in a DBCS code page the byte 0x5C can be the second half of a character.
  std::wstring path = ModuleFilePathWide();
  return WideToAnsi(path.substr(0, path.find_last_of(L'\\') + 1));
}

void SetModuleDirectoryForTesting(const std::string& directory) {
  std::lock_guard<std::mutex> lock(OverrideMutex());
  DirectoryOverride() = directory;
}

bool SetWorkingDirectory(const std::string& directory) {
  return SetCurrentDirectoryW(AnsiToWide(directory).c_str()) != 0;
}

bool ListDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries) {
  std::string pattern = directory;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  std::vector<DirectoryEntry> listed;
  do {
    DirectoryEntry entry;
    entry.name = found.cFileName;
    entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    listed.push_back(std::move(entry));
  } while (FindNextFileA(search, &found));
  FindClose(search);
  entries.swap(listed);
  return true;
}

bool IsReadableByOthers(const std::string&) { return false; }

bool ReadFileVersion(const std::string& path, FileVersion& version) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  version.id = 0;
  version.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  version.modified = static_cast<long long>(
      (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime);
  return true;
}
