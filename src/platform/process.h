// The process list and process control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The agent's own executable name as shipped ("Quillmark.exe" on Windows, "quillmark" on Linux).
extern const char kAgentExecutableName[];

struct ProcessEntry {
  uint32_t pid = 0;
  std::string exeName;  // executable file name without folder, ANSI code page, not shortened
};

// Replaces `entries` with all processes in the system's order. On Windows the first entry is the
// system idle process; the posix layer puts a placeholder entry with pid 0 and an empty name first
// so callers see the same shape, then lists /proc (names from the kernel's command name, continued
// from argv[0] where that cuts it short; never from the exe link, which only some callers may
// read). False, with `entries` unchanged, when no snapshot could be taken.
bool SnapshotProcesses(std::vector<ProcessEntry>& entries);

// Steps of enabling the shutdown privilege of the agent's own token; each is true when it
// succeeded (or when the platform has nothing to do for it: Linux has no token privileges, so all
// three are true there).
struct ShutdownPrivilegeResult {
  bool tokenOpened = true;
  bool privilegeFound = true;
  bool adjustedCompletely = true;
};
ShutdownPrivilegeResult EnableShutdownPrivilegeOfSelf();

// Ends the process `pid` with `exitCode`. When `pid` is the calling process this does not return
// on success (the process ends with `exitCode`; on Linux C streams are flushed first). Another
// process on Linux is sent SIGKILL, so its exit status says killed, not `exitCode`. False when the
// process could not be opened or terminated (pid 0 included).
bool TerminateProcessById(uint32_t pid, uint32_t exitCode);

uint32_t CurrentProcessId();

// Ends the calling process at once with `exitCode` (C streams flushed first), whatever it is
// called; no static destructors run. Does not return.
[[noreturn]] void EndOwnProcess(uint32_t exitCode);
