// Opening and judging a file for the shared bounded reading (platform/file_read.cpp).
#include "platform/judged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/account.h"

namespace {

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

Message OpenFailure(int error) {
  return error == ENOENT || error == ENOTDIR
             ? Message(TextId::kFileMissing)
             : Message(TextId::kFileCannotOpen, std::strerror(error));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens for reading the file that `located` (an O_PATH descriptor) names, never the path again:
// the magic link of /proc/self/fd leads to that very file, whatever the path leads to now. Where
// /proc is missing, the path is opened again and must still lead to the file judged. `status`
// receives what the opened file is like now (its owner and mode may have changed meanwhile).
int ReopenForReading(int located, const std::string& path, struct stat& status) {
  const int flags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd = open(("/proc/self/fd/" + std::to_string(located)).c_str(), flags);
  if (fd < 0 && errno == ENOENT) fd = open(path.c_str(), flags);
  if (fd < 0) return -1;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !SameFile(opened, status) || !S_ISREG(opened.st_mode)) {
    close(fd);
    errno = ESTALE;
    return -1;
  }
  status = opened;
  return fd;
}

}  // namespace

struct JudgedFile {
  int fd;
  struct stat status;
};

JudgedFile* OpenJudgedFile(const std::string& path, size_t limit, Message& reason) {
  // O_PATH names the file without opening it: a terminal, device or FIFO put in its place is
  // judged without its driver ever being asked (no controlling terminal, no blocking open).
  const int located = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (located < 0) {
    reason = OpenFailure(errno);
    return nullptr;
  }
  struct stat status;
  int fd = -1;
  if (fstat(located, &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = Message(TextId::kFileNotRegular);
  } else if (static_cast<unsigned long long>(status.st_size) > limit) {
    reason = TooLargeReason(limit);
  } else if ((fd = ReopenForReading(located, path, status)) < 0) {
    reason = errno == ESTALE ? Message(TextId::kFileReplaced) : OpenFailure(errno);
  } else {
    reason = Message();
  }
  close(located);
  if (fd < 0) return nullptr;
  return new JudgedFile{fd, status};
}

Message JudgedFileTrustProblem(JudgedFile* file, FileTrust trust) {
  const struct stat& status = file->status;
  const uid_t agent = geteuid();
  if (trust == FileTrust::kPrivate) {
    if (status.st_uid != agent) {
      return Message(TextId::kFileOwnedNotByAgent, AccountText(status.st_uid), AccountText(agent));
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
      return Message(TextId::kFileGroupOthersAccess, ModeText(status.st_mode));
    }
  } else if (trust == FileTrust::kNoOtherWriterOnLinux) {
    if (status.st_uid != agent && status.st_uid != 0) {
      return Message(TextId::kFileOwnedByOther, AccountText(status.st_uid));
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return Message(TextId::kFileGroupOthersWrite, ModeText(status.st_mode));
    }
  }
  return Message();
}

long long ReadJudgedFile(JudgedFile* file, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = ::read(file->fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

void CloseJudgedFile(JudgedFile* file) {
  close(file->fd);
  delete file;
}

Message FileTrustRule(FileTrust trust) {
  switch (trust) {
    case FileTrust::kPrivate:
      return Message(TextId::kTrustPrivateLinux);
    case FileTrust::kNoOtherWriterOnLinux:
      return Message(TextId::kTrustNoOtherWriterLinux);
    case FileTrust::kAny:
      break;
  }
  return Message(TextId::kTrustReadable);
}
