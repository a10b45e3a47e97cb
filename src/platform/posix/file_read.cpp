// Opening and judging a file for the shared bounded reading (platform/file_read.cpp).
#include "platform/judged_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_read.h"

namespace {

std::string AccountText(uid_t uid) {
  std::string text = "uid " + std::to_string(uid);
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    text = std::string(found->pw_name) + " (" + text + ")";
  }
  return text;
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Why a file with `status` fails `trust`, or empty.
std::string TrustProblem(const struct stat& status, FileTrust trust) {
  const uid_t agent = geteuid();
  if (trust == FileTrust::kPrivate) {
    if (status.st_uid != agent) {
      return "owned by " + AccountText(status.st_uid) + ", not by the agent's account " +
             AccountText(agent);
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
      return "group or others have access (mode " + ModeText(status.st_mode) + "; chmod 600)";
    }
  } else if (trust == FileTrust::kProtected) {
    if (status.st_uid != agent && status.st_uid != 0) {
      return "owned by " + AccountText(status.st_uid) + ", neither the agent's account nor root";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return "group or others can write it (mode " + ModeText(status.st_mode) + "; chmod go-w)";
    }
  }
  return std::string();
}

}  // namespace

struct JudgedFile {
  int fd;
};

JudgedFile* OpenJudgedFile(const std::string& path, size_t limit, FileTrust trust,
                           std::string& reason) {
  // Non-blocking open: a FIFO planted in place of the file must not stall the agent.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = errno == ENOENT || errno == ENOTDIR
                 ? std::string(kMissingFileReason)
                 : std::string("cannot open (") + std::strerror(errno) + ")";
    return nullptr;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = "not a regular file";
  } else if (static_cast<unsigned long long>(status.st_size) > limit) {
    reason = TooLargeReason(limit);
  } else {
    reason = TrustProblem(status, trust);
  }
  if (reason.empty()) return new JudgedFile{fd};
  close(fd);
  return nullptr;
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

const char* FileTrustRule(FileTrust trust) {
  switch (trust) {
    case FileTrust::kPrivate:
      return "owned by the agent's account, no access for group or others";
    case FileTrust::kProtected:
      return "writable by the agent's account and root only";
    case FileTrust::kAny:
      break;
  }
  return "readable";
}
