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

namespace {

std::wstring Wide(const std::string& utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0], size);
  }
  return text;
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                        nullptr, nullptr);
  }
  return bytes;
}

// The companion's own lines in the language chosen: whatever the console's code page, they reach
// it as UTF-16.
std::wstring FailureText(const std::wstring& program, DWORD error) {
  const Language language = ChosenLanguage();
  const Message text =
      error == kErrorElevationRequired
          ? Message(TextId::kNeedsAdministrator)
          : Message(TextId::kCannotStartProgram, Utf8(program), Utf8(SystemMessage(error)));
  return Wide(text.ForPeople(language));
}

}  // namespace

int wmain() {
  const std::wstring self = ModuleFilePathWide();
  if (self.empty()) return static_cast<int>(kCannotStartStatus);
  const std::wstring program = self.substr(0, self.find_last_of(L'\\') + 1) + L"Quillmark.exe";
  SetEnvironmentVariableA(kConsoleUtf8Variable, "1");
  return static_cast<int>(RunRelayed(program, ArgumentsAfterProgramName(GetCommandLineW()),
                                     RelayMode::kUtf8ToConsole, FailureText));
}
