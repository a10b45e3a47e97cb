// The host shell around the run: a hidden window with a tray icon on Windows, a signal wait on
// Linux.
#pragma once

#include <functional>
#include <string>

#include "lang/message.h"

// Runs the shell until the user's exit command (tray menu Exit; SIGINT or SIGTERM on Linux).
// `onInitialised` runs once the shell is ready (WM_INITDIALOG of the host window). Returns the
// process exit code (0 on Linux); `exitCommand`, when given, names what ended it ("SIGTERM",
// "SIGINT", "the tray's Exit").
// Linux: the exit signals are blocked in the calling thread before `onInitialised` runs and taken
// with sigwait, so call this before starting any thread; threads started earlier do not inherit
// the mask and a signal delivered to one of them ends the process the default way.
int RunHostShell(const std::function<void()>& onInitialised, Message* exitCommand = nullptr);
