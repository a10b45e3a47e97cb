#include "codec/text.h"

#include <cstdio>
#include <cstring>

#include "platform/codepage.h"

std::string ConvertCodePage(const std::string& text, unsigned fromCodePage, unsigned toCodePage) {
  // Read as a C string: bytes behind an embedded NUL are not part of the text.
  std::string narrow(text.c_str());
  if (narrow.empty()) return std::string();
  return Utf16ToMultiByte(toCodePage, MultiByteToUtf16(fromCodePage, narrow));
}

std::string Utf8ToAnsi(const std::string& utf8) {
  return ConvertCodePage(utf8, kCodePageUtf8, kCodePageAnsi);
}

std::string AnsiToUtf8(const std::string& ansi) {
  return ConvertCodePage(ansi, kCodePageAnsi, kCodePageUtf8);
}

void SplitText(const std::string& text, const std::string& delimiters,
               std::vector<std::string>& tokens, bool toUtf8) {
  if (delimiters.empty()) return;
  auto append = [&](std::string token) {
    tokens.push_back(toUtf8 ? AnsiToUtf8(token) : std::move(token));
  };
  size_t start = 0;
  for (;;) {
    size_t found = text.find_first_of(delimiters, start);
    if (found == std::string::npos) break;
    if (found != start) append(text.substr(start, found - start));
    start = found + 1;
  }
  if (start < text.size()) append(text.substr(start));
}

int32_t TextToInt(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate towards the limit of the sign's side and stay there once reached.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > limit) value = limit;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::string IntToText(int32_t n) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(n));
  return buffer;
}
