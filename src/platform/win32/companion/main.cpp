// Quillmark.com: the console companion of Quillmark.exe. Quillmark.exe is a GUI program, so a
// Command Prompt or PowerShell neither shows what it writes nor waits for its exit status. Both
// find a .com before an .exe of the same name, so `Quillmark --check` in the program's folder runs
// this: it starts Quillmark.exe beside it with the same arguments, passes on its output, waits,
// and ends with its exit status.
#include <windows.h>

#include <string>

#include "platform/win32/companion.h"
#include "platform/win32/grown_text.h"

int wmain() {
  const std::wstring self = ModuleFilePathWide();
  if (self.empty()) return static_cast<int>(kCannotStartStatus);
  const std::wstring program = self.substr(0, self.find_last_of(L'\\') + 1) + L"Quillmark.exe";
  return static_cast<int>(RunRelayed(program, ArgumentsAfterProgramName(GetCommandLineW())));
}
