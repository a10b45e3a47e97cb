// UTF-16 <-> ANSI code page helpers for the Win32 layer, whose interface texts are ANSI.
#pragma once

#include <windows.h>

#include <string>

std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const wchar_t* text, size_t length);
inline std::string WideToAnsi(const std::wstring& text) {
  return WideToAnsi(text.data(), text.size());
}
std::string WideToMultiByte(unsigned codePage, const std::wstring& text);
std::wstring MultiByteToWide(unsigned codePage, const std::string& text);
