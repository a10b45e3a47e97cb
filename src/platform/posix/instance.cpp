#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The named guard is an exclusive flock on a file derived from the name, in a folder only the
// agent's own account can write: /run/quillmark for root (a system install), else
// /tmp/quillmark-<uid>. Folder and file are checked to be that account's (no link, nobody else
// may write) and the file is made 0600, so no other account can open it to lock it or plant it. The
// kernel drops the lock when the process ends, however it ends. The file is never removed: removing
// it could let two processes lock two different files of the same name.

namespace {

std::string GuardFolder(uid_t uid) {
  return uid == 0 ? std::string("/run/quillmark") : "/tmp/quillmark-" + std::to_string(uid);
}

std::string GuardFileName(const std::string& name) {
  std::string file;
  for (char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    file.push_back(plain ? c : '_');
  }
  return file + ".lock";
}

// The account's own folder or file: owned by it, not a link, nobody else may write to it.
bool IsPrivate(const struct stat& status, uid_t uid) {
  return status.st_uid == uid && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void SetFailure(std::string* failure, const std::string& text) {
  if (failure != nullptr) *failure = text;
}

std::string SystemText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// The account's folder, made first when `create`; false (with `failure`) when it is missing or
// someone else could change it.
bool PrepareFolder(const std::string& folder, uid_t uid, bool create, std::string* failure) {
  if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    SetFailure(failure, SystemText("cannot create", folder));
    return false;
  }
  struct stat status;
  if (lstat(folder.c_str(), &status) != 0) {
    SetFailure(failure, SystemText("cannot inspect", folder));
    return false;
  }
  if (!S_ISDIR(status.st_mode) || !IsPrivate(status, uid)) {
    SetFailure(failure, folder + " is not a folder of this account only");
    return false;
  }
  return true;
}

}  // namespace

std::string AgentStateFolder(bool create) {
  const uid_t uid = geteuid();
  const std::string folder = GuardFolder(uid);
  return PrepareFolder(folder, uid, create, nullptr) ? folder + "/" : std::string();
}

InstanceGuardResult AcquireInstanceGuard(const std::string& name, std::string* failure) {
  const uid_t uid = geteuid();
  const std::string folder = GuardFolder(uid);
  if (!PrepareFolder(folder, uid, true, failure)) return InstanceGuardResult::kFailed;
  const std::string path = folder + "/" + GuardFileName(name);
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetFailure(failure, SystemText("cannot open", path));
    return InstanceGuardResult::kFailed;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !IsPrivate(status, uid)) {
    close(fd);
    SetFailure(failure, path + " is not a file of this account only");
    return InstanceGuardResult::kFailed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    return InstanceGuardResult::kAcquired;  // the descriptor stays open for the process's life
  }
  const int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) return InstanceGuardResult::kAlreadyRunning;
  errno = error;
  SetFailure(failure, SystemText("cannot lock", path));
  return InstanceGuardResult::kFailed;
}
