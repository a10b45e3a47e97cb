#include "platform/console.h"

#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"

bool ConsoleTextIsUtf8() {
  const char* value = std::getenv(kConsoleUtf8Variable);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

std::string ConsoleText(const std::string& utf8) {
  if (ConsoleTextIsUtf8()) return utf8;
  return Utf16ToMultiByte(kCodePageAnsi, MultiByteToUtf16(kCodePageUtf8, utf8));
}

bool ConsoleJsonIsAscii() { return ConsoleTextIsUtf8(); }

// A GUI-subsystem program has no console to write to; the diagnostic log has the reason.
void ReportRunProblem(const std::string& /*utf8Line*/) {}
