#include "testsupport/agent_process.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

bool AgentProcess::Supported() { return true; }

bool AgentProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingDirectory, const std::string& outputFile,
                         const std::vector<std::string>& extraEnvironment) {
  // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
  std::vector<std::string> argvTexts;
  argvTexts.push_back(program);
  argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argvTexts) argv.push_back(&text[0]);
  argv.push_back(nullptr);
  std::vector<char*> envp;
  auto replaced = [&](const char* entry) {
    if (std::strncmp(entry, "QUILLMARK_REGISTRY=", 19) == 0) return true;
    for (const std::string& extra : extraEnvironment) {
      const size_t equals = extra.find('=');
      if (equals == std::string::npos) continue;  // not NAME=value: replaces nothing
      if (std::strncmp(entry, extra.c_str(), equals + 1) == 0) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!replaced(*entry)) envp.push_back(*entry);
  }
  std::vector<std::string> extra = extraEnvironment;
  for (std::string& entry : extra) envp.push_back(&entry[0]);
  envp.push_back(nullptr);
  int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (output < 0) return false;

  pid_t pid = fork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dup2(output, 1) < 0 || dup2(output, 2) < 0) _exit(126);
    if (chdir(workingDirectory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(output);
  if (pid < 0) return false;
  pid_ = static_cast<uint32_t>(pid);
  reaped_ = false;
  return true;
}

bool AgentProcess::Wait(int timeoutMs, int& status) {
  if (reaped_) {
    status = status_;
    return pid_ != 0;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int raw = 0;
    pid_t result = waitpid(static_cast<pid_t>(pid_), &raw, WNOHANG);
    if (result == static_cast<pid_t>(pid_)) {
      reaped_ = true;
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      status = status_;
      return true;
    }
    if (result < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool AgentProcess::Terminate() { return !reaped_ && kill(static_cast<pid_t>(pid_), SIGTERM) == 0; }

bool AgentProcess::Running() {
  int status = 0;
  return !Wait(0, status);
}

std::string AgentProcess::WorkingDirectory() const {
  if (reaped_) return std::string();
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/cwd", error);
  return error ? std::string() : path.string();
}

AgentProcess::~AgentProcess() {
  if (reaped_) return;
  kill(static_cast<pid_t>(pid_), SIGKILL);
  int status = 0;
  waitpid(static_cast<pid_t>(pid_), &status, 0);
}

#else  // Windows: not yet; the end-to-end tests skip there.

bool AgentProcess::Supported() { return false; }
bool AgentProcess::Start(const std::string&, const std::vector<std::string>&, const std::string&,
                         const std::string&, const std::vector<std::string>&) {
  return false;
}
bool AgentProcess::Wait(int, int&) { return false; }
bool AgentProcess::Terminate() { return false; }
bool AgentProcess::Running() { return false; }
std::string AgentProcess::WorkingDirectory() const { return std::string(); }
AgentProcess::~AgentProcess() = default;

#endif

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}
