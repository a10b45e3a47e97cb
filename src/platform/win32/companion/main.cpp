// Quillmark.com: the console companion of Quillmark.exe. Quillmark.exe is a GUI program, so a
// Command Prompt or PowerShell neither shows what it writes nor waits for its exit status. Both
// find a .com before an .exe of the same name, so `Quillmark --check` in the program's folder runs
// this: it starts Quillmark.exe beside it with the same arguments, passes on its output, waits,
// and ends with its exit status. Quillmark.exe writes UTF-8 for it (QUILLMARK_CONSOLE_UTF8), which
// it shows in any console and writes in the console's code page where the output is redirected.
#include <windows.h>

#include <string>

#include "lang/language.h"
#include "lang/message.h"
#include "platform/console.h"
#include "platform/win32/companion.h"
#include "platform/win32/grown_text.h"
#include "platform/win32/system_message.h"
#include "platform/win32/wide_text.h"

namespace {

// The companion's own lines in the language chosen: whatever the console's code page, they reach
// it as UTF-16.
std::wstring FailureText(const std::wstring& program, DWORD error) {
  const Language language = ChosenLanguage();
  const Message text = error == kErrorElevationRequired
                           ? Message(TextId::kNeedsAdministrator)
                           : Message(TextId::kCannotStartProgram, WideToMultiByte(CP_UTF8, program),
                                     WideToMultiByte(CP_UTF8, SystemMessage(error)));
  return MultiByteToWide(CP_UTF8, text.ForPeople(language));
}

}  // namespace

int wmain() {
  const std::wstring self = ModuleFilePathWide();
  if (self.empty()) return static_cast<int>(kCannotStartStatus);
  const std::wstring program = self.substr(0, self.find_last_of(L'\\') + 1) + L"Quillmark.exe";
  SetEnvironmentVariableA(kConsoleUtf8Variable, "1");
  return static_cast<int>(
      RunRelayed(program, ArgumentsAfterProgramName(GetCommandLineW()), FailureText));
}
