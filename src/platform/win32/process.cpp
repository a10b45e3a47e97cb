#include "platform/process.h"

#include <windows.h>
// tlhelp32.h needs the declarations of windows.h first.
#include <tlhelp32.h>

#include <cstdio>

#include "platform/win32/wide_text.h"

extern const char kAgentExecutableName[] = "Quillmark.exe";

bool SnapshotProcesses(std::vector<ProcessEntry>& entries) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  std::vector<ProcessEntry> walked;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    ProcessEntry process;
    process.pid = entry.th32ProcessID;
    process.exeName = WideToAnsi(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH));
    walked.push_back(std::move(process));
  }
  CloseHandle(snapshot);
  if (walked.empty()) return false;
  // Windows lists the idle process (pid 0) first; Wine lists none. Callers skip the first entry,
  // so keep that shape instead of hiding a real process there.
  if (walked.front().pid != 0) walked.insert(walked.begin(), ProcessEntry());
  entries.swap(walked);
  return true;
}

ShutdownPrivilegeResult EnableShutdownPrivilegeOfSelf() {
  ShutdownPrivilegeResult result;
  HANDLE token = nullptr;
  result.tokenOpened =
      OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token) != 0;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  result.privilegeFound =
      LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid) != 0;
  // The adjustment is tried whatever failed before; it succeeds with ERROR_NOT_ALL_ASSIGNED when
  // the token lacks the privilege, so only a last error of 0 means complete.
  BOOL adjusted = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  result.adjustedCompletely = adjusted != 0 && GetLastError() == ERROR_SUCCESS;
  if (token != nullptr) CloseHandle(token);
  return result;
}

bool TerminateProcessById(uint32_t pid, uint32_t exitCode) {
  // The agent's own process through its pseudo-handle, which always has every right.
  if (pid != 0 && pid == GetCurrentProcessId()) EndOwnProcess(exitCode);
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  if (process == nullptr) return false;
  bool terminated = TerminateProcess(process, exitCode) != 0;
  CloseHandle(process);
  return terminated;
}

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void EndOwnProcess(uint32_t exitCode) {
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), exitCode);
  ExitProcess(exitCode);  // only if even that was refused
}
