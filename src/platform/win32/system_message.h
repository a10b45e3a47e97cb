// The system's message for an error code. Header-only: Quillmark.com (companion.cpp) uses it
// without the rest of the Win32 layer.
#pragma once

#include <windows.h>

#include <string>

// The message of `error` without its trailing line feed and full stop, or "system error N" when
// the system has none.
inline std::wstring SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? L"system error " + std::to_wstring(error) : message;
}
