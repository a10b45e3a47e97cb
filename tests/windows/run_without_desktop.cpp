// Test launcher: runs a program in a window station of its own that is not visible, as a task
// running as SYSTEM runs the agent in session 0, and ends with the program's exit code.
//
//   run-without-desktop.exe PROGRAM [ARGUMENTS...]
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/companion.h"
#include "platform/win32/testing/hidden_desktop.h"

int main() {
  // The command line after our own program name, as it was given.
  std::wstring commandLine = ArgumentsAfterProgramName(GetCommandLineW());
  commandLine.erase(0, commandLine.find_first_not_of(L" \t"));
  if (commandLine.empty()) {
    std::fputs("usage: run-without-desktop PROGRAM [ARGUMENTS...]\n", stderr);
    return 125;
  }
  HiddenDesktop desktop(L"QuillmarkNoDesktop");
  if (!desktop.ready()) {
    std::fprintf(stderr, "run-without-desktop: no hidden desktop, error %lu\n", GetLastError());
    return 125;
  }
  std::wstring desktopName = desktop.startupName();
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.lpDesktop = &desktopName[0];
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "run-without-desktop: CreateProcess failed, error %lu\n", GetLastError());
    return 125;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 125;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  return static_cast<int>(exitCode);
}
