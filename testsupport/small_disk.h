// A file system of a few kilobytes mounted for a test, to fill up like a full disk. Linux as root
// in a mount namespace of its own (make test runs in one); elsewhere Mount() is false and tests
// skip.
#pragma once

#include <cstddef>
#include <string>

class SmallDisk {
 public:
  SmallDisk() = default;
  ~SmallDisk();  // unmounts
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Mounts a tmpfs of `bytes` on the existing folder `folder`.
  bool Mount(const std::string& folder, size_t bytes);
  // Writes a file into the folder until no byte more fits.
  bool Fill();

 private:
  std::string folder_;
};
