#include "platform/win32/testing/hidden_desktop.h"

HiddenDesktop::HiddenDesktop(const std::wstring& station) : startupName_(station + L"\\Default") {
  // No CWF_ flags and no WSF_VISIBLE: nothing drawn there reaches a screen.
  station_ = CreateWindowStationW(station.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
  if (station_ == nullptr) return;
  // A desktop is created in the calling process's window station: switch there for the moment.
  HWINSTA own = GetProcessWindowStation();
  if (!SetProcessWindowStation(station_)) return;
  desktop_ = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  SetProcessWindowStation(own);
}

HiddenDesktop::~HiddenDesktop() {
  if (desktop_ != nullptr) CloseDesktop(desktop_);
  if (station_ != nullptr) CloseWindowStation(station_);
}
