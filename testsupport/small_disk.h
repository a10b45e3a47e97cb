// A small tmpfs mounted on a test's own folder, to fill up like a full disk, and unmounted when the
// test ends. Linux as root; elsewhere Mount() is false and tests skip.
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
