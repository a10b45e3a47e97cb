// Files and folders as setup acts on them: opened as the objects they are (a link is opened as
// the link, never followed), judged on the open handle, and changed through it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace setup {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.release();
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void reset() {
    if (valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Opens `path` itself with `access`: a link (junction, symbolic link, mount point) as the link. Its
// sharing lets others read and write but never delete or rename it while the handle is open.
// Invalid with GetLastError() when it cannot be opened.
Handle OpenObject(const std::wstring& path, DWORD access);

struct ObjectFacts {
  bool directory = false;
  bool link = false;  // a reparse point
  DWORD names = 0;    // hard links: more than one means the same file is also elsewhere
  ULONGLONG size = 0;
};

// False with GetLastError() when the handle does not answer.
bool ReadFacts(HANDLE object, ObjectFacts& facts);

struct FolderEntry {
  std::wstring name;
  bool directory = false;
  bool link = false;
};

// The entries of the open folder (without "." and ".."), read through its handle. False with
// GetLastError() when it cannot be listed.
bool ListFolder(HANDLE folder, std::vector<FolderEntry>& entries);

// Gives the object open as `object` (with WRITE_OWNER and WRITE_DAC) the owner and access list of
// `sddl`, protected from what its folder passes on.
DWORD GiveDescriptor(HANDLE object, const wchar_t* sddl);

}  // namespace setup
