#include "platform/console.h"

#include <cstdio>

bool ConsoleTextIsUtf8() { return true; }

std::string ConsoleText(const std::string& utf8) { return utf8; }

bool ConsoleJsonIsAscii() { return false; }

void ReportRunProblem(const std::string& utf8Line) {
  std::fprintf(stderr, "%s\n", utf8Line.c_str());
  std::fflush(stderr);
}
