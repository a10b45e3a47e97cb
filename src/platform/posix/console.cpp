#include "platform/console.h"

#include <cstdio>

void ReportStartFailure(const std::string& reason) {
  std::fprintf(stderr, "quillmark: the collection run cannot start: %s\n", reason.c_str());
  std::fflush(stderr);
}
