#include "testsupport/small_disk.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

SmallDisk::~SmallDisk() {
  if (!folder_.empty()) umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallDisk::Mount(const std::string& folder, size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0750";
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
  folder_ = folder;
  return true;
}

bool SmallDisk::Fill() {
  const int fd = open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return errno == ENOSPC;
  const std::vector<char> block(512, 'x');
  bool full = false;
  for (;;) {
    const ssize_t wrote = write(fd, block.data(), block.size());
    if (wrote < 0) {
      full = errno == ENOSPC;
      break;
    }
    if (wrote == 0) break;
  }
  close(fd);
  return full;
}

#else

SmallDisk::~SmallDisk() {}
bool SmallDisk::Mount(const std::string&, size_t) { return false; }
bool SmallDisk::Fill() { return false; }

#endif
