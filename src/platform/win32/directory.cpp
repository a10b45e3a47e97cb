#include "platform/directory.h"

#include <windows.h>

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
