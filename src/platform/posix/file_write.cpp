#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Opens `path` with `flags`, writes `contents` whole, flushes it to the disk and closes it.
bool WriteToDisk(const std::string& path, int flags, const std::string& contents,
                 std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0640);
  if (fd < 0) {
    error = ErrnoText("cannot open");
    return false;
  }
  bool written = true;
  for (size_t done = 0; written && done < contents.size();) {
    const ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    written = wrote > 0;
    if (written) done += static_cast<size_t>(wrote);
  }
  if (!written) error = ErrnoText("cannot write");
  if (written && fsync(fd) != 0) {
    error = ErrnoText("cannot flush");
    written = false;
  }
  close(fd);
  return written;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string& error) {
  // The process id keeps two writers (an agent and a second start) off each other's new file.
  const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
  bool written = WriteToDisk(temporary, O_TRUNC, contents, error);
  if (written && rename(temporary.c_str(), path.c_str()) != 0) {
    error = ErrnoText("cannot rename the new file");
    written = false;
  }
  if (!written) unlink(temporary.c_str());
  return written;
}

bool AppendToFile(const std::string& path, const std::string& text, std::string& error) {
  return WriteToDisk(path, O_APPEND, text, error);
}
