#include "platform/win32/shell_desktop.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

WindowStation ProcessWindowStation() {
  WindowStation station;
  HWINSTA handle = GetProcessWindowStation();
  if (handle == nullptr) return station;
  // Flags that cannot be read leave the tray as it always was: at worst it retries unseen.
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  if (GetUserObjectInformationW(handle, UOI_FLAGS, &flags, sizeof(flags), &needed)) {
    station.visible = (flags.dwFlags & WSF_VISIBLE) != 0;
  }
  wchar_t name[256] = L"";
  if (GetUserObjectInformationW(handle, UOI_NAME, name, sizeof(name) - sizeof(wchar_t), &needed)) {
    station.name = WideToAnsi(name, wcsnlen(name, 255));
  }
  return station;
}
