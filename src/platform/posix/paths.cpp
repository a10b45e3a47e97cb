#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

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
