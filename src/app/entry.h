// The agent's process entry, the same on every platform: command line, single instance, working
// directory, diagnostics, and the host shell whose initialisation starts the collection.
#pragma once

#include <string>
#include <vector>

inline constexpr const char kAgentVersion[] = "5.0.0.5";
inline constexpr const char kInstanceGuardName[] = "Global\\QuillmarkMutex";

// Exit status of a command line the agent does not understand; its text goes to standard error.
inline constexpr int kUsageErrorStatus = 2;

// "--help", "--version", "--check [--json]", "--status [--json] [--history N]", "--settings-ready"
// (and any unknown argument, as an error) are answered
// here: true with the text to print and the exit status; false when the agent should start (no
// arguments).
bool HandleCommandLine(const std::vector<std::string>& arguments, std::string& output,
                       int& exitCode);

// Starts the agent: returns 0 at once when another agent runs, otherwise runs the host shell
// until the exit command and returns its exit code. The normal end is the worker thread ending
// the process after the run.
int RunAgent();

// The host window's starter thread (CMainDlg::TheadProc): creates the worker and starts the
// detached worker thread.
unsigned StarterThreadProc(void* window);

// What the host shell runs once initialised: starts StarterThreadProc, detached.
void StartCollection();
