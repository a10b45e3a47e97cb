#include "platform/own_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/own_file_open.h"

Message ErrnoText(TextId what) { return Message(what, std::strerror(errno)); }

int OpenOwnFile(const std::string& path, int flags, OwnFileStatus& status, Message& error) {
  struct stat before;
  if (lstat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    status = OwnFileStatus::kNotAFile;
    error =
        S_ISLNK(before.st_mode) ? Message(TextId::kOwnFileLink) : Message(TextId::kFileNotRegular);
    return -1;
  }
  const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0640);
  if (fd < 0) {
    // ELOOP: a link appeared at the name since lstat. ENOENT with O_CREAT: no folder.
    const bool missing = errno == ENOENT && (flags & O_CREAT) == 0;
    status = missing                                               ? OwnFileStatus::kMissing
             : errno == ELOOP || errno == EISDIR || errno == ENXIO ? OwnFileStatus::kNotAFile
                                                                   : OwnFileStatus::kFailed;
    error = missing          ? Message(TextId::kFileMissing)
            : errno == ELOOP ? Message(TextId::kOwnFileLink)
                             : ErrnoText(TextId::kOwnFileCannotOpen);
    return -1;
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    status = OwnFileStatus::kNotAFile;
    error = Message(TextId::kFileNotRegular);
    return -1;
  }
  status = OwnFileStatus::kOk;
  return fd;
}

OwnFileStatus ReadOwnFile(const std::string& path, size_t limit, std::string& contents,
                          Message& error) {
  OwnFileStatus status;
  const int fd = OpenOwnFile(path, O_RDONLY, status, error);
  if (fd < 0) return status;
  std::string read;
  char buffer[65536];
  status = OwnFileStatus::kOk;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = ErrnoText(TextId::kOwnFileCannotRead);
      status = OwnFileStatus::kFailed;
      break;
    }
    if (got == 0) break;
    if (read.size() + static_cast<size_t>(got) > limit) {
      error = Message(TextId::kFileTooLarge, limit);
      status = OwnFileStatus::kTooLarge;
      break;
    }
    read.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  if (status == OwnFileStatus::kOk) contents.swap(read);
  return status;
}

bool MoveOwnFile(const std::string& from, const std::string& to, Message& error) {
  // Never replaces: a name taken meanwhile makes the move fail instead of losing that file.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without RENAME_NOREPLACE: a second name first, then the old one goes.
    if (link(from.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
      return true;
    }
  }
  error = ErrnoText(TextId::kOwnFileCannotRename);
  return false;
}

bool CreateOwnFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0750) == 0) return true;
  struct stat status;
  return errno == EEXIST && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool OwnFileNameTaken(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

bool RemoveOwnFile(const std::string& path) { return unlink(path.c_str()) == 0; }

OwnFileLock::~OwnFileLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));  // closing drops the lock
}

bool OwnFileLock::Lock(const std::string& path, Message& error, OwnFileStatus* status) {
  OwnFileStatus opened;
  const int fd = OpenOwnFile(path, O_RDWR | O_CREAT, opened, error);
  if (status != nullptr) *status = opened;
  if (fd < 0) return false;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error = ErrnoText(TextId::kOwnFileCannotLock);
    close(fd);
    if (status != nullptr) *status = OwnFileStatus::kFailed;
    return false;
  }
  handle_ = fd;
  return true;
}
