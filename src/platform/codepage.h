// Conversions between narrow code pages and UTF-16. Ill-formed input is replaced and characters
// the target lacks become the default character, the same way on every platform.
#pragma once

#include <string>

constexpr unsigned kCodePageAnsi = 0;      // CP_ACP: the system ANSI code page (UTF-8 on Linux)
constexpr unsigned kCodePageGbk = 936;     // Simplified Chinese
constexpr unsigned kCodePageUtf8 = 65001;  // CP_UTF8

std::u16string MultiByteToUtf16(unsigned codePage, const std::string& text);
std::string Utf16ToMultiByte(unsigned codePage, const std::u16string& text);
