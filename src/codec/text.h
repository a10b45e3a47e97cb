// Text encodings and small text helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// UTF-8 -> ANSI code page, and back; inputs are read up to their first NUL byte.
std::string Utf8ToAnsi(const std::string& utf8);
std::string AnsiToUtf8(const std::string& ansi);

// Same conversions with an explicit narrow code page (see platform/codepage.h).
std::string ConvertCodePage(const std::string& text, unsigned fromCodePage, unsigned toCodePage);

// Splits `text` at any character of `delimiters`, appending the non-empty pieces to `tokens`
// (converted with AnsiToUtf8 when `toUtf8`).
void SplitText(const std::string& text, const std::string& delimiters,
               std::vector<std::string>& tokens, bool toUtf8);

// C atoi semantics (leading white space, optional sign, digits up to the first other character,
// 0 without digits), saturating at the signed 32-bit limits instead of overflowing.
int32_t TextToInt(const std::string& text);

// "%d" of n.
std::string IntToText(int32_t n);

// True when `text` begins with `prefix`. Inline: the setup helper uses it without this library.
inline bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}
