#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// The named guard is an exclusive flock on a file derived from the name, in /run/lock when the
// machine has it (else /tmp), so every account sees the same lock. The kernel drops the lock when
// the process ends, however it ends. The file is never removed: removing it could let two
// processes lock two different files of the same name.

namespace {

std::string LockFilePath(const std::string& name) {
  std::string file;
  for (char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    file.push_back(plain ? c : '_');
  }
  struct stat status;
  const char* folder =
      (stat("/run/lock", &status) == 0 && S_ISDIR(status.st_mode)) ? "/run/lock" : "/tmp";
  return std::string(folder) + "/" + file + ".lock";
}

}  // namespace

InstanceGuardResult AcquireInstanceGuard(const std::string& name) {
  std::string path = LockFilePath(name);
  // Open an existing file without O_CREAT: in sticky folders the kernel may refuse O_CREAT on
  // another account's file (protected_regular).
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Readable by all whatever the umask, so every account can open and lock it; only its owner
    // may change its permissions.
    if (fd >= 0) fchmod(fd, 0644);
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return InstanceGuardResult::kFailed;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    return InstanceGuardResult::kAcquired;  // the descriptor stays open for the process's life
  }
  int error = errno;
  close(fd);
  return error == EWOULDBLOCK ? InstanceGuardResult::kAlreadyRunning : InstanceGuardResult::kFailed;
}
