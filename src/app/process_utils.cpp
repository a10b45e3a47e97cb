#include "app/process_utils.h"

#include "diag/aprintf.h"

bool IsProcessRunning(std::string name) {
  std::vector<ProcessEntry> snapshot;
  if (!SnapshotProcesses(snapshot) || snapshot.empty()) return false;
  // The first entry (the idle process on Windows, a placeholder elsewhere) is never compared.
  for (size_t i = 1; i < snapshot.size(); ++i) {
    if (snapshot[i].exeName.compare(0, name.size(), name) == 0) return true;
  }
  return false;
}

uint32_t FindProcessIdByName(const std::string& name, std::vector<ProcessEntry> snapshot) {
  for (const ProcessEntry& entry : snapshot) {
    if (entry.exeName == name) return entry.pid;
  }
  return 0;
}

void EnableShutdownPrivilege() {
  ShutdownPrivilegeResult result = EnableShutdownPrivilegeOfSelf();
  if (!result.tokenOpened) {
    aprintf1("获取令牌句柄失败");
    aprintf1("\n");
  }
  if (!result.privilegeFound) {
    aprintf1("获取Luid失败");
    aprintf1("\n");
  }
  if (!result.adjustedCompletely) {
    aprintf1("修改特权不完全或失败");
    aprintf1("\n");
  }
}

bool TerminateProcessByName(const std::string& name) {
  std::vector<ProcessEntry> snapshot;
  if (!SnapshotProcesses(snapshot)) return true;
  uint32_t pid = FindProcessIdByName(name, std::move(snapshot));
  if (pid == 0) return true;
  EnableShutdownPrivilege();
  return TerminateProcessById(pid, 0);
}

bool TerminateSelf() {
  // Only our own entry may match: the first process of that name could be another program (or
  // another agent started by a test), which must never be ended in our place.
  std::vector<ProcessEntry> snapshot;
  std::vector<ProcessEntry> own;
  if (SnapshotProcesses(snapshot)) {
    for (const ProcessEntry& entry : snapshot) {
      if (entry.pid == CurrentProcessId()) own.push_back(entry);
    }
  }
  uint32_t pid = FindProcessIdByName(kAgentExecutableName, own);
  if (pid == 0) {
    // Started under another name (a renamed copy, an alias link) or no snapshot: the agent's own
    // process all the same, or it would keep the single-instance guard until a signal came.
    aprintf1("TerminateSelf: this process is %s, not %s: ending it by its id",
             own.empty() ? "not in the process list" : own.front().exeName.c_str(),
             kAgentExecutableName);
    aprintf1("\n");
    pid = CurrentProcessId();
  }
  EnableShutdownPrivilege();
  return TerminateProcessById(pid, 0);
}

std::string OwnProcessName() {
  std::vector<ProcessEntry> snapshot;
  if (SnapshotProcesses(snapshot)) {
    for (const ProcessEntry& entry : snapshot) {
      if (entry.pid == CurrentProcessId() && !entry.exeName.empty()) return entry.exeName;
    }
  }
  return kAgentExecutableName;
}
