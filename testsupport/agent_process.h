// The built agent (or any program) started as a child process, for end-to-end tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AgentProcess {
 public:
  AgentProcess() = default;
  ~AgentProcess();  // kills and reaps the child if it still runs
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  // False where child processes cannot be started this way (Windows for now); tests skip there.
  static bool Supported();

  // Starts `program` with `arguments` in `workingDirectory`, with this process's environment
  // except QUILLMARK_REGISTRY, and the "NAME=value" entries of `extraEnvironment` in place of
  // those names' own; standard output and error go to `outputFile`.
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& workingDirectory, const std::string& outputFile,
             const std::vector<std::string>& extraEnvironment = {});

  // Waits up to `timeoutMs` for the child to end. True when it ended; `status` is its exit code,
  // or 128 + the signal number when a signal ended it.
  bool Wait(int timeoutMs, int& status);
  // Asks the child to end with SIGTERM (the exit command).
  bool Terminate();
  bool Running();
  // The child's current working directory, or empty when unknown.
  std::string WorkingDirectory() const;
  uint32_t pid() const { return pid_; }

 private:
  uint32_t pid_ = 0;
  bool reaped_ = true;
  int status_ = -1;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
