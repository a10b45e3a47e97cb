#include "app/entry.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, HelpAndVersionPrintAndEndTheProcessOthersAreRefused) {
  const struct {
    std::vector<std::string> arguments;
    bool handled;
    int exitCode;
    const char* startOfOutput;
  } cases[] = {
      {{}, false, 0, ""},
      {{"--version"}, true, 0, "Quillmark 5.0.0.5\n"},
      {{"--help"}, true, 0, "Usage: quillmark [--help | --version | --check [--json]\n"},
      {{"--verison"}, true, 2, "quillmark: unexpected argument '--verison'\n"},
      {{"--help", "x"}, true, 2, "quillmark: unexpected argument 'x'\n"},
      {{"--json"}, true, 2, "quillmark: unexpected argument '--json'\n"},
      {{"--check", "--json", "x"}, true, 2, "quillmark: unexpected argument 'x'\n"},
      {{"--check", "--check"}, true, 2, "quillmark: unexpected argument '--check'\n"},
      {{"--status", "--history"}, true, 2, "quillmark: --history needs a number of runs"},
      {{"--status", "--history", "0"}, true, 2, "quillmark: --history needs a number of runs"},
      {{"--status", "--history", "5x"}, true, 2, "quillmark: --history needs a number of runs"},
      {{"--status", "--json", "--json"}, true, 2, "quillmark: unexpected argument '--json'"},
      {{"--status", "--json", "--brief"}, true, 2, "quillmark: unexpected argument '--brief'"},
      {{"--status", "x"}, true, 2, "quillmark: unexpected argument 'x' after --status"},
      {{"--settings-ready", "x"}, true, 2, "quillmark: unexpected argument 'x'\n"},
  };
  for (const auto& c : cases) {
    std::string output;
    int exitCode = -1;
    EXPECT_EQ(HandleCommandLine(c.arguments, output, exitCode), c.handled);
    if (!c.handled) continue;
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(output.rfind(c.startOfOutput, 0), 0u) << output;
  }
}

}  // namespace
