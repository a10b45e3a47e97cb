// A window station of our own that is not visible, with a desktop "Default", as session 0 gives a
// task running as SYSTEM: for starting a process there (STARTUPINFO.lpDesktop).
#pragma once

#include <windows.h>

#include <string>

class HiddenDesktop {
 public:
  // Creates (or opens) the window station `station` and its desktop; both live until destruction
  // or, once a process runs there, as long as it does.
  explicit HiddenDesktop(const std::wstring& station);
  HiddenDesktop(const HiddenDesktop&) = delete;
  HiddenDesktop& operator=(const HiddenDesktop&) = delete;
  ~HiddenDesktop();

  bool ready() const { return desktop_ != nullptr; }
  // "station\Default", for STARTUPINFO.lpDesktop.
  const std::wstring& startupName() const { return startupName_; }

 private:
  HWINSTA station_ = nullptr;
  HDESK desktop_ = nullptr;
  std::wstring startupName_;
};
