#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/files_common.h"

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

// What the link `link` leads to, however long; empty when it cannot be read.
std::string LinkTarget(const std::string& link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink(link.c_str(), &target[0], target.size());
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

std::string ModuleFilePath() { return LinkTarget("/proc/self/exe"); }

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

std::string PathBesideModule(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return ModuleDirectory() + path;
}

namespace {

// The canonical name of an existing path, or empty.
std::string Canonical(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string result(resolved);
  std::free(resolved);
  return result;
}

}  // namespace

std::string RealFilePath(const std::string& path) {
  const std::string existing = Canonical(path);
  if (!existing.empty()) return existing;
  // A missing file, perhaps behind links (the package's /usr/lib/quillmark/quillmark.ini leads to
  // /etc/quillmark): follow them, then resolve the folder of the last name.
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status;
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    const std::string target = LinkTarget(current);
    if (target.empty()) break;
    const size_t slash = current.rfind('/');
    current = target[0] == '/' || slash == std::string::npos
                  ? target
                  : current.substr(0, slash + 1) + target;
  }
  const size_t slash = current.rfind('/');
  const std::string folder =
      Canonical(slash == std::string::npos ? "." : current.substr(0, slash == 0 ? 1 : slash));
  if (folder.empty()) return path;
  return (folder == "/" ? folder : folder + "/") + current.substr(slash + 1);
}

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
