// The agent's main(), for every platform (the Windows GUI subsystem enters through it too).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/entry.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string output;
  int exitCode = 0;
  if (HandleCommandLine(arguments, output, exitCode)) {
    std::fputs(output.c_str(), exitCode == kUsageErrorStatus ? stderr : stdout);
    return exitCode;
  }
  exitCode = RunAgent();
  // The worker thread may still be busy after the exit command: end here without running static
  // destructors or library cleanups under its feet.
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
