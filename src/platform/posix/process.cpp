#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern const char kAgentExecutableName[] = "quillmark";

namespace {

// The kernel's command name is the executable's file name cut to this many bytes.
constexpr size_t kCommandNameLength = 15;

// The last component of a path, Linux or Windows (Wine gives its programs' argv[0] as a Windows
// path).
std::string BaseName(const std::string& path) {
  size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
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

// The executable's name from what every account may read of every process: the kernel's command
// name (the file name given to exec, cut at 15 bytes), continued from argv[0] when its last
// component begins with it. Never the exe link: reading it needs the right to trace the process,
// which a root agent with only CAP_DAC_READ_SEARCH (the systemd unit) lacks for other accounts'
// processes and for root's own, so the same process would be named differently in the unit and by
// hand. (For a Windows program under Wine the link names the Wine loader anyway, while the command
// name and argv[0] name the program.)
std::string ExecutableName(const std::string& processFolder) {
  std::string comm = ReadSmallFile(processFolder + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  const std::string commandLine = ReadSmallFile(processFolder + "/cmdline");
  const std::string argv0 = BaseName(commandLine.substr(0, commandLine.find('\0')));
  if (comm.empty()) return argv0;  // the process ended between the reads
  if (comm.size() == kCommandNameLength && argv0.size() > comm.size() &&
      argv0.compare(0, comm.size(), comm) == 0) {
    return argv0;
  }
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
  if (pid == CurrentProcessId()) EndOwnProcess(exitCode);
  // A signal carries no exit code; the process ends as killed.
  return kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

void EndOwnProcess(uint32_t exitCode) {
  std::fflush(nullptr);
  _exit(static_cast<int>(exitCode));
}
