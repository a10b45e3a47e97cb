#include "platform/console.h"

#include <cstdio>

void ReportRunProblem(const std::string& text) {
  std::fprintf(stderr, "quillmark: %s\n", text.c_str());
  std::fflush(stderr);
}

void ReportStartFailure(const std::string& reason) {
  ReportRunProblem("the collection run cannot start: " + reason);
}
