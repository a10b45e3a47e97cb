#include "platform/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/own_file_open.h"

namespace {

bool WriteAll(int fd, const char* data, size_t size, Message& error) {
  for (size_t done = 0; done < size;) {
    const ssize_t wrote = ::write(fd, data + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = ErrnoText(TextId::kOwnFileCannotWrite);
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// A new file at `path`, never an existing name (nor a link planted there).
int CreateExclusively(const std::string& path, Message& error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd >= 0) return fd;
    // Left by a process of the same id that died before its rename, or planted: the name itself
    // goes (never what a link leads to), then one more try.
    if (errno != EEXIST || attempt > 0 || unlink(path.c_str()) != 0) break;
  }
  error = ErrnoText(TextId::kOwnFileCannotCreate);
  return -1;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& contents, Message& error) {
  // The process id keeps two writers (an agent and a second start) off each other's new file.
  const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
  const int fd = CreateExclusively(temporary, error);
  if (fd < 0) return false;
  bool written = WriteAll(fd, contents.data(), contents.size(), error);
  if (written && fsync(fd) != 0) {
    error = ErrnoText(TextId::kOwnFileCannotFlush);
    written = false;
  }
  if (close(fd) != 0 && written) {
    error = ErrnoText(TextId::kOwnFileCannotClose);
    written = false;
  }
  // rename() replaces whatever stands at `path`, a link itself included, without following it.
  if (written && rename(temporary.c_str(), path.c_str()) != 0) {
    error = ErrnoText(TextId::kOwnFileCannotReplace);
    written = false;
  }
  if (!written) unlink(temporary.c_str());
  return written;
}

AppendFile::~AppendFile() { Close(); }

OwnFileStatus AppendFile::Open(const std::string& path, Message& error) {
  Close();
  OwnFileStatus status;
  const int fd = OpenOwnFile(path, O_RDWR | O_APPEND | O_CREAT, status, error);
  if (fd >= 0) handle_ = fd;
  return status;
}

bool AppendFile::Write(const char* data, size_t size, Message& error) {
  if (handle_ < 0) {
    error = Message(TextId::kOwnFileNotOpen);
    return false;
  }
  return WriteAll(static_cast<int>(handle_), data, size, error);
}

bool AppendFile::Flush(Message& error) {
  if (handle_ >= 0 && fsync(static_cast<int>(handle_)) != 0) {
    error = ErrnoText(TextId::kOwnFileCannotFlush);
    return false;
  }
  return true;
}

uint64_t AppendFile::Size() const {
  struct stat status;
  if (handle_ < 0 || fstat(static_cast<int>(handle_), &status) != 0) return 0;
  return static_cast<uint64_t>(status.st_size);
}

bool AppendFile::EndsWithLineFeed() const {
  const uint64_t size = Size();
  if (size == 0) return true;
  char last = '\0';
  return pread(static_cast<int>(handle_), &last, 1, static_cast<off_t>(size - 1)) == 1 &&
         last == '\n';
}

void AppendFile::Close() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}
