#include "platform/codepage.h"

#include <windows.h>

#include <climits>

#include "platform/win32/wide_text.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");

namespace {

// Flags 0 throughout: ill-formed input becomes U+FFFD (or '?' for a DBCS code page) and missing
// characters the code page's default character, as the agent's conversions have always done.
std::wstring ToWide(unsigned codePage, const char* text, size_t length) {
  if (length == 0 || length > static_cast<size_t>(INT_MAX)) return std::wstring();
  int input = static_cast<int>(length);
  int count = MultiByteToWideChar(codePage, 0, text, input, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(count), L'\0');
  count = MultiByteToWideChar(codePage, 0, text, input, &wide[0], count);
  wide.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return wide;
}

std::string FromWide(unsigned codePage, const wchar_t* text, size_t length) {
  if (length == 0 || length > static_cast<size_t>(INT_MAX)) return std::string();
  int input = static_cast<int>(length);
  int count = WideCharToMultiByte(codePage, 0, text, input, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string narrow(static_cast<size_t>(count), '\0');
  count = WideCharToMultiByte(codePage, 0, text, input, &narrow[0], count, nullptr, nullptr);
  narrow.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return narrow;
}

}  // namespace

std::u16string MultiByteToUtf16(unsigned codePage, const std::string& text) {
  std::wstring wide = ToWide(codePage, text.data(), text.size());
  return std::u16string(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
}

std::string Utf16ToMultiByte(unsigned codePage, const std::u16string& text) {
  return FromWide(codePage, reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

std::wstring AnsiToWide(const std::string& text) {
  return ToWide(CP_ACP, text.data(), text.size());
}

std::string WideToAnsi(const wchar_t* text, size_t length) {
  return FromWide(CP_ACP, text, length);
}

std::string WideToMultiByte(unsigned codePage, const std::wstring& text) {
  return FromWide(codePage, text.data(), text.size());
}

std::wstring MultiByteToWide(unsigned codePage, const std::string& text) {
  return ToWide(codePage, text.data(), text.size());
}
