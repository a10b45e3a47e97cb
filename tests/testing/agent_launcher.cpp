#include "tests/testing/agent_launcher.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "testsupport/write_file.h"

namespace {

class LinuxLauncher : public AgentLauncher {
 public:
  bool IsWindows() const override { return false; }

  std::string Install(const std::string& installFolder) override {
    const std::string agent = installFolder + "quillmark";
    std::filesystem::copy_file(std::string(QM_BIN_DIR) + "/quillmark", agent);
    return agent;
  }

  std::string AgentPath(const std::string& path) const override { return path; }

  bool Register(const std::string& installFolder, const std::string& regText,
                std::string& error) override {
    if (WriteFileBytes(installFolder + "registry.reg", regText)) return true;
    error = "cannot write " + installFolder + "registry.reg";
    return false;
  }

  bool Start(AgentProcess& process, const std::string& agent,
             const std::vector<std::string>& arguments, const std::string& workingDirectory,
             const std::string& outputFile,
             const std::vector<std::string>& extraEnvironment) override {
    return process.Start(agent, arguments, workingDirectory, outputFile, extraEnvironment);
  }

  int RunTimeoutMs() const override { return 60000; }

  std::vector<std::string> SystemLanguage(const std::string& locale) const override {
    return {"QUILLMARK_LANG=", "LC_ALL=", "LC_MESSAGES=", "LANG=" + locale + ".UTF-8"};
  }
};

class WineLauncher : public AgentLauncher {
 public:
  explicit WineLauncher(std::string exe) : exe_(std::move(exe)) {}

  bool IsWindows() const override { return true; }

  std::string Install(const std::string& installFolder) override {
    const std::string agent = installFolder + "Quillmark.exe";
    std::filesystem::copy_file(exe_, agent);
    return agent;
  }

  // Wine maps the root of this machine to drive Z:.
  std::string AgentPath(const std::string& path) const override {
    std::string windows = "Z:" + path;
    for (char& c : windows) {
      if (c == '/') c = '\\';
    }
    return windows;
  }

  bool Register(const std::string& installFolder, const std::string& regText,
                std::string& error) override {
    // The prefix is shared with the Windows demo: its registration must not be found instead.
    std::string text = regText;
    const std::string header = "Windows Registry Editor Version 5.00\r\n";
    if (text.compare(0, header.size(), header) == 0) text.erase(0, header.size());
    std::string removals;
    for (const char* key :
         {"App Paths\\kvesto.exe", "App Paths\\tarnwell.skfp.exe", "Uninstall\\Orvalith"}) {
      removals += std::string("\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\") +
                  "CurrentVersion\\" + key + "]\r\n";
    }
    const std::string file = installFolder + "client.reg";
    if (!WriteFileBytes(file, header + removals + text)) {
      error = "cannot write " + file;
      return false;
    }
    AgentProcess reg;
    const std::string output = installFolder + "reg.out";
    int status = -1;
    if (!StartWine(reg, "reg", {"import", AgentPath(file), "/reg:32"}, installFolder, output, {}) ||
        !reg.Wait(RunTimeoutMs(), status) || status != 0) {
      error = "reg import under Wine failed (status " + std::to_string(status) +
              "): " + ReadFileBytes(output);
      return false;
    }
    std::filesystem::remove(file);
    std::filesystem::remove(output);
    return true;
  }

  bool Start(AgentProcess& process, const std::string& agent,
             const std::vector<std::string>& arguments, const std::string& workingDirectory,
             const std::string& outputFile,
             const std::vector<std::string>& extraEnvironment) override {
    return StartWine(process, AgentPath(agent), arguments, workingDirectory, outputFile,
                     extraEnvironment);
  }

  int RunTimeoutMs() const override { return 180000; }

  // The user's UI language of the Wine process (scripts/wine-run), its code page 936 unless
  // QM_WINE_SYSTEM_LOCALE says otherwise.
  std::vector<std::string> SystemLanguage(const std::string& locale) const override {
    return {"QUILLMARK_LANG=", "QM_WINE_UI_LANGUAGE=" + locale};
  }

 private:
  // `program` as Wine's command line names it (a Windows path or a program of the prefix).
  static bool StartWine(AgentProcess& process, const std::string& program,
                        const std::vector<std::string>& arguments,
                        const std::string& workingDirectory, const std::string& outputFile,
                        const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> wineArguments = {program};
    wineArguments.insert(wineArguments.end(), arguments.begin(), arguments.end());
    return process.Start(std::string(QM_SOURCE_DIR) + "/scripts/wine-run", wineArguments,
                         workingDirectory, outputFile, extraEnvironment);
  }

  std::string exe_;
};

}  // namespace

std::unique_ptr<AgentLauncher> AgentLauncher::FromEnvironment() {
  const char* exe = std::getenv(kWindowsAgentVariable);
  if (exe != nullptr && *exe != '\0') {
    return std::make_unique<WineLauncher>(std::filesystem::absolute(exe).string());
  }
  return std::make_unique<LinuxLauncher>();
}
