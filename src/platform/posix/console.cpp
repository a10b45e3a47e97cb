#include "platform/console.h"

#include <cstdio>

bool ConsoleTextIsUtf8() { return true; }

std::string ConsoleText(const std::string& utf8) { return utf8; }

bool ConsoleJsonIsAscii() { return false; }

void ReportRunProblem(const std::string& utf8Text) {
  std::fprintf(stderr, "quillmark: %s\n", utf8Text.c_str());
  std::fflush(stderr);
}
