// Process-list operations: pausing for named processes and ending the agent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"  // ProcessEntry, kAgentExecutableName

bool IsProcessRunning(std::string name);
// Pid of the first entry whose name equals `name`, or 0. Takes the snapshot over.
uint32_t FindProcessIdByName(const std::string& name, std::vector<ProcessEntry> snapshot);
void EnableShutdownPrivilege();
bool TerminateProcessByName(const std::string& name);
// Ends the agent's own process with exit code 0: found by the shipped name (among the entries of
// this process only), else, when it was started under another name, by its own process id. It
// does not return, as its own process is ended through EndOwnProcess.
bool TerminateSelf();
// This process's name in the process list (what IsProcessRunning compares), or the shipped name
// when it cannot be found.
std::string OwnProcessName();
