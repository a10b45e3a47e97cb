// How the end-to-end tests install and start the agent: the Linux agent of this build, or, when
// the environment variable QM_TEST_WINDOWS_AGENT names a Quillmark.exe, that program under Wine
// (scripts/wine-run, in the prefix of WINEPREFIX or build/wineprefix), which sees this machine's
// files through drive Z: and reads the Wine registry instead of registry.reg. The simulators stay
// Linux programs on loopback either way.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testsupport/agent_process.h"

inline constexpr char kWindowsAgentVariable[] = "QM_TEST_WINDOWS_AGENT";

class AgentLauncher {
 public:
  virtual ~AgentLauncher() = default;
  // The Windows agent when QM_TEST_WINDOWS_AGENT is set, else the Linux agent of QM_BIN_DIR.
  static std::unique_ptr<AgentLauncher> FromEnvironment();

  virtual bool IsWindows() const = 0;
  // Copies the agent into `installFolder` (ending with '/') and returns its path there.
  virtual std::string Install(const std::string& installFolder) = 0;
  // A path of this machine as the agent spells it.
  virtual std::string AgentPath(const std::string& path) const = 0;
  // Registers the invoicing client where the agent looks for it: `regText` (a .reg export of
  // HKEY_LOCAL_MACHINE keys) becomes registry.reg beside the agent, or replaces the client's keys
  // in the 32-bit view of the Wine registry. False with the reason in `error`.
  virtual bool Register(const std::string& installFolder, const std::string& regText,
                        std::string& error) = 0;
  // Starts the installed `agent` as AgentProcess::Start would start a program.
  virtual bool Start(AgentProcess& process, const std::string& agent,
                     const std::vector<std::string>& arguments, const std::string& workingDirectory,
                     const std::string& outputFile,
                     const std::vector<std::string>& extraEnvironment) = 0;
  // How long a run to its end may take (Wine starts cost seconds).
  virtual int RunTimeoutMs() const = 0;
  // The environment of an agent on a system whose display language is `locale` ("zh_CN",
  // "en_US"), with no language chosen for it (QUILLMARK_LANG empty).
  virtual std::vector<std::string> SystemLanguage(const std::string& locale) const = 0;
};
