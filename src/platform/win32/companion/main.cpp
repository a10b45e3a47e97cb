// Quillmark.com: the console companion of Quillmark.exe. Quillmark.exe is a GUI program, so a
// Command Prompt or PowerShell neither shows what it writes nor waits for its exit status. Both
// find a .com before an .exe of the same name, so `Quillmark --check` in the program's folder runs
// this: it starts Quillmark.exe beside it with the same arguments, passes on its output, waits,
// and ends with its exit status.
#include <windows.h>

#include <string>

#include "platform/win32/companion.h"

int wmain() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size()));
    if (length == 0) return static_cast<int>(kCannotStartStatus);
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);
  }
  const std::wstring program = self.substr(0, self.find_last_of(L'\\') + 1) + L"Quillmark.exe";
  return static_cast<int>(RunRelayed(program, ArgumentsAfterProgramName(GetCommandLineW())));
}
