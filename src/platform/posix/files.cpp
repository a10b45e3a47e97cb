#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "diag/aprintf.h"

extern const char kPathSeparator = '/';

namespace {

std::mutex& OverrideMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::string& ModuleDirectoryOverride() {
  static std::string* directory = new std::string();
  return *directory;
}

bool IsDirectoryEntry(const std::string& directory, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
  // Unknown types (some file systems) and links are decided by what they lead to.
  struct stat status;
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += entry.d_name;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void LogUnreadFile(const std::string& path, const std::string& reason) {
  aprintf1("file not read, %s: %s", reason.c_str(), path.c_str());
  aprintf1("\n");
}

}  // namespace

std::string ModuleFilePath() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < path.size()) {
      path.resize(static_cast<size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

namespace {

std::string ExecutableDirectory() {
  std::string path = ModuleFilePath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string("./");
  return path.substr(0, slash + 1);
}

}  // namespace

std::string ModuleDirectory() {
  {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    if (!ModuleDirectoryOverride().empty()) return ModuleDirectoryOverride();
  }
  return ExecutableDirectory();
}

void SetModuleDirectoryForTesting(const std::string& directory) {
  std::lock_guard<std::mutex> lock(OverrideMutex());
  ModuleDirectoryOverride() = directory;
}

bool SetWorkingDirectory(const std::string& directory) { return chdir(directory.c_str()) == 0; }

bool EnterModuleDirectory() { return SetWorkingDirectory(ExecutableDirectory()); }

bool ListDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries) {
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return false;
  std::vector<DirectoryEntry> listed;
  while (const dirent* entry = readdir(stream)) {
    DirectoryEntry item;
    item.name = entry->d_name;
    item.isDirectory = IsDirectoryEntry(directory, *entry);
    listed.push_back(std::move(item));
  }
  closedir(stream);
  entries.swap(listed);
  return true;
}

bool IsReadableByOthers(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  return (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

bool ReadBoundedFile(const std::string& path, size_t limit, std::string& contents) {
  // Non-blocking open: a FIFO planted in place of the file must not stall the agent.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  bool complete = false;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    LogUnreadFile(path, "not a regular file");
  } else {
    // Read one byte past the bound rather than trust the size: the file may grow meanwhile.
    contents.clear();
    char buffer[65536];
    for (;;) {
      const size_t wanted = std::min(sizeof buffer, limit + 1 - contents.size());
      const ssize_t got = ::read(fd, buffer, wanted);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        LogUnreadFile(path, "read failed");
        break;
      }
      contents.append(buffer, static_cast<size_t>(got));
      if (contents.size() > limit) {
        LogUnreadFile(path, "larger than " + std::to_string(limit) + " bytes");
        break;
      }
      if (got == 0) {
        complete = true;
        break;
      }
    }
  }
  close(fd);
  return complete;
}

bool ReadFileVersion(const std::string& path, FileVersion& version) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  version.id = static_cast<unsigned long long>(status.st_ino) ^
               (static_cast<unsigned long long>(status.st_dev) << 32);
  version.size = static_cast<unsigned long long>(status.st_size);
  version.modified = static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL +
                     static_cast<long long>(status.st_mtim.tv_nsec);
  return true;
}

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
