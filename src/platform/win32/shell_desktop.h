// Whether the process can show anything: a task or service running as SYSTEM lives in session 0,
// in a window station no one sees, where no taskbar will ever take a tray icon.
#pragma once

#include <string>

struct WindowStation {
  std::string name;     // e.g. "WinSta0", or "Service-0x0-3e7$" as SYSTEM; empty when unknown
  bool visible = true;  // WSF_VISIBLE; also true when the flags cannot be read
};

WindowStation ProcessWindowStation();
