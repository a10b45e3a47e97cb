#include <windows.h>
// needs the declarations of windows.h first
#include <shellapi.h>

#include "settings_check.h"
#include "setup_steps.h"

namespace setup {

namespace {

InstallDirArgument CheckFolder(std::wstring text, std::wstring& folder) {
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') {
    text = text.substr(1, text.size() - 2);
  }
  // No folder name holds '"' or '/': such a text went on into other parameters.
  if (text.find_first_of(L"\"/") != std::wstring::npos) return InstallDirArgument::kNotLast;
  while (text.size() > 3 && text.back() == L'\\') text.pop_back();
  if (!IsFullPath(text)) return InstallDirArgument::kNotFullPath;
  folder = text;
  return InstallDirArgument::kFolder;
}

}  // namespace

bool CommandLineHasArgument(const std::wstring& argument) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return false;
  bool found = false;
  for (int i = 1; i < count && !found; ++i) found = argument == arguments[i];
  LocalFree(arguments);
  return found;
}

InstallDirArgument ReadInstallDirArgument(const std::wstring& commandLine, std::wstring& folder) {
  const size_t end = commandLine.size();
  size_t at = 0;
  // The program's name.
  if (at < end && commandLine[at] == L'"') {
    at = commandLine.find(L'"', at + 1);
    at = at == std::wstring::npos ? end : at + 1;
  }
  while (at < end && commandLine[at] != L' ') ++at;
  while (at < end) {
    while (at < end && commandLine[at] == L' ') ++at;
    wchar_t seek = L' ';
    if (at < end && commandLine[at] == L'"') {
      ++at;
      seek = L'"';
    }
    if (commandLine.compare(at, 3, L"/D=") == 0) {
      if (seek == L' ') return CheckFolder(commandLine.substr(at + 3), folder);
      size_t close = commandLine.find(L'"', at);
      close = close == std::wstring::npos ? end : close;
      return CheckFolder(commandLine.substr(at + 3, close - at - 3), folder);
    }
    at = commandLine.find(seek, at);
    at = at == std::wstring::npos ? end : at + 1;
  }
  return InstallDirArgument::kNone;
}

}  // namespace setup
