#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern const char kAgentExecutableName[] = "quillmark";

namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadLink(const std::string& path, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = readlink(path.c_str(), &buffer[0], buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      target.assign(buffer, 0, static_cast<size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A process may end while its files are read: a read then fails (ESRCH), which gives what was read
// so far. (A stream would throw from inside its buffer there.)
std::string ReadSmallFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t got = 0;
  while (text.size() < 65536 && (got = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

// The executable's file name: from the exe link when we may read it (not cut like comm), else
// from argv[0], else the kernel's short comm name (kernel threads, other users' processes).
std::string ExecutableName(const std::string& processFolder) {
  std::string target;
  if (ReadLink(processFolder + "/exe", target) && !target.empty()) {
    static const std::string kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() &&
        target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
      target.resize(target.size() - kDeleted.size());
    }
    return BaseName(target);
  }
  std::string commandLine = ReadSmallFile(processFolder + "/cmdline");
  std::string argv0 = commandLine.substr(0, commandLine.find('\0'));
  if (!argv0.empty()) return BaseName(argv0);
  std::string comm = ReadSmallFile(processFolder + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

bool ParsePid(const char* text, uint32_t& pid) {
  if (*text == '\0') return false;
  uint64_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*c - '0');
    if (value > 0xFFFFFFFFu) return false;
  }
  pid = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool SnapshotProcesses(std::vector<ProcessEntry>& entries) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  std::vector<ProcessEntry> listed;
  listed.push_back(ProcessEntry{});  // pid 0, no name: stands where Windows lists the idle process
  while (const dirent* entry = readdir(proc)) {
    ProcessEntry process;
    if (!ParsePid(entry->d_name, process.pid)) continue;
    process.exeName = ExecutableName(std::string("/proc/") + entry->d_name);
    listed.push_back(std::move(process));
  }
  closedir(proc);
  entries.swap(listed);
  return true;
}

ShutdownPrivilegeResult EnableShutdownPrivilegeOfSelf() {
  // Linux has no per-token privileges to switch on: whether a process may be signalled depends on
  // its owner and our capabilities, which a process cannot raise for itself.
  return ShutdownPrivilegeResult{};
}

bool TerminateProcessById(uint32_t pid, uint32_t exitCode) {
  // 0 and values beyond pid_t would signal process groups.
  if (pid == 0 || pid > 0x7FFFFFFFu) return false;
  if (pid == CurrentProcessId()) {
    std::fflush(nullptr);
    _exit(static_cast<int>(exitCode));
  }
  // A signal carries no exit code; the process ends as killed.
  return kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }
