// The process list and process control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProcessEntry {
  uint32_t pid = 0;
  std::string exeName;  // executable file name without folder, ANSI code page, not shortened
};

// All processes in the system's order. On Windows the first entry is the system idle process;
// the posix layer puts a placeholder entry with pid 0 first so callers see the same shape.
// False when no snapshot could be taken.
bool SnapshotProcesses(std::vector<ProcessEntry>& entries);

// Steps of enabling the shutdown privilege of the agent's own token; each is true when it
// succeeded (or when the platform has nothing to do for it).
struct ShutdownPrivilegeResult {
  bool tokenOpened = true;
  bool privilegeFound = true;
  bool adjustedCompletely = true;
};
ShutdownPrivilegeResult EnableShutdownPrivilegeOfSelf();

// Ends the process `pid` with `exitCode`. When `pid` is the calling process this does not return
// on success (the process ends with `exitCode`). False when the process could not be opened or
// terminated.
bool TerminateProcessById(uint32_t pid, uint32_t exitCode);

uint32_t CurrentProcessId();
