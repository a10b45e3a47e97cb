// Texts that Win32 functions write into the caller's buffer, however long. Header-only: the
// console companion and the setup helpers use it without the rest of the Win32 layer.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

// Calls `write(buffer, size)` with a growing buffer until the text fits. `write` answers the
// length of the text when it fit (less than size), a length of at least size when it did not
// (GetModuleFileNameW answers size, GetFullPathNameW the size it needs), or 0 on failure. The text,
// or empty on failure.
template <class Write>
std::wstring GrownText(Write write) {
  constexpr size_t kLongestPath = 32768;  // the system's own limit, with room for its NUL
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = write(&text[0], static_cast<DWORD>(text.size()));
    if (length == 0) return std::wstring();
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    if (text.size() > kLongestPath) return std::wstring();
    text.resize(std::max<size_t>(length + 1, text.size() * 2));
  }
}

// The running executable's full path.
inline std::wstring ModuleFilePathWide() {
  return GrownText(
      [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

// `path` made absolute as GetFullPathNameW does, or empty on failure.
inline std::wstring FullPathName(const std::wstring& path) {
  return GrownText([&path](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
}
