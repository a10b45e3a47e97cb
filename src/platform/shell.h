// The host shell around the run: a hidden window with a tray icon on Windows, a signal wait on
// Linux.
#pragma once

#include <functional>

// Runs the shell until the user's exit command (tray menu Exit; SIGINT or SIGTERM on Linux).
// `onInitialised` runs once the shell is ready (WM_INITDIALOG of the host window). Returns the
// process exit code.
int RunHostShell(const std::function<void()>& onInitialised);
