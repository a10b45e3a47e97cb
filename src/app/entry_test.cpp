#include "app/entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "testsupport/deploy_settings_fixture.h"
#include "testsupport/write_file.h"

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
      {{"--configured", "x"}, true, 2, "quillmark: unexpected argument 'x'\n"},
      {{"--status", "--max-age", "2 h"}, true, 2, "quillmark: --max-age needs an age such as"},
      {{"--status", "--max-age", "1h", "--max-age", "2h"},
       true,
       2,
       "quillmark: unexpected argument '--max-age'"},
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

// The unit's condition: only settings never filled in skip the run; settings that break after
// they were filled in give a run, which records why it cannot start and fails the unit.
TEST(CommandLine, ConfiguredSkipsOnlySettingsNeverFilledIn) {
  TestDeploySettings settings;
  const std::string path = settings.path();
  const struct {
    const char* name;
    std::string contents;  // empty: no file
    int exitCode;
    std::string output;
  } cases[] = {
      {"no settings file", "", 1,
       "quillmark: not configured yet, no run: " + RealFilePath(path) + " is missing\n"},
      {"the template", "; Fill in every key\n[DEPLOY]\nCOLLECT_KEY=\nLOG_KEY=\nURL_D=\n", 1,
       "quillmark: not configured yet, no run: no required key of " + RealFilePath(path) +
           " is filled in\n"},
      {"one key filled in", "[DEPLOY]\nURL_D=https://collect.example\n", 0,
       "quillmark: configured\n"},
      {"a malformed key", "[DEPLOY]\nCOLLECT_KEY=short\n", 0, "quillmark: configured\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (!c.contents.empty()) {
      ASSERT_TRUE(WriteFileBytes(path, c.contents));
    }
    std::string output;
    int exitCode = -1;
    EXPECT_TRUE(HandleCommandLine({"--configured"}, output, exitCode));
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(output, c.output);
  }
  // Complete settings, mode 0640: the run refuses them (and records why); the condition lets it.
  settings.Write();
  std::filesystem::permissions(path, std::filesystem::perms::group_read,
                               std::filesystem::perm_options::add);
  std::string output;
  int exitCode = -1;
  EXPECT_TRUE(HandleCommandLine({"--configured"}, output, exitCode));
  EXPECT_EQ(exitCode, 0) << output;
  EXPECT_TRUE(HandleCommandLine({"--settings-ready"}, output, exitCode));
  EXPECT_EQ(exitCode, 1) << output;
}

}  // namespace
