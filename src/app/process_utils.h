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
bool TerminateSelf();
