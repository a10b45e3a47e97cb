// Code-page conversion on Linux. UTF-8 (also the ANSI code page here) is converted by hand;
// other code pages go through iconv. Substitution follows the Windows functions called without
// flags: ill-formed input becomes U+FFFD, characters the target lacks become "?".
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char kDefaultChar = '?';

bool IsUtf8(unsigned codePage) { return codePage == kCodePageAnsi || codePage == kCodePageUtf8; }

// iconv name of a code page other than UTF-8; empty when unknown.
std::string IconvName(unsigned codePage) {
  if (codePage == kCodePageGbk) return "CP936";
  return "CP" + std::to_string(codePage);
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Well-formed UTF-8 per Unicode table 3-7; each maximal ill-formed subpart becomes one U+FFFD.
std::u16string DecodeUtf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      out.push_back(b);
      ++p;
      continue;
    }
    int trail = 0;
    char32_t c = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      trail = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      trail = 2;
      c = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      trail = 3;
      c = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      out.push_back(kReplacement);
      ++p;
      continue;
    }
    ++p;
    bool ok = true;
    for (int i = 0; i < trail; ++i, ++p) {
      if (p == end || *p < low || *p > high) {
        ok = false;
        break;
      }
      c = c << 6 | (*p & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    if (ok) {
      AppendUtf16(out, c);
    } else {
      out.push_back(kReplacement);
    }
  }
  return out;
}

// Next code point of UTF-16 text; an unpaired surrogate is reported as such (c is 0xD800..DFFF).
char32_t NextCodePoint(const std::u16string& text, size_t& i) {
  char32_t c = text[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return c;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string EncodeUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    AppendUtf8(out, IsSurrogate(c) ? char32_t{kReplacement} : c);
  }
  return out;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [*in, *in + *inLeft) as it can, appending to `out`. Returns 0 when all
  // input was consumed, otherwise the errno that stopped it (EILSEQ or EINVAL).
  int Convert(char** in, size_t* inLeft, std::string& out) {
    char chunk[4096];
    while (*inLeft > 0) {
      char* dst = chunk;
      size_t room = sizeof chunk;
      size_t result = iconv(handle_, in, inLeft, &dst, &room);
      out.append(chunk, static_cast<size_t>(dst - chunk));
      if (result != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      return errno;
    }
    return 0;
  }

 private:
  iconv_t handle_;
};

std::u16string DecodeWithIconv(unsigned codePage, const std::string& text) {
  Converter converter("UTF-8", IconvName(codePage).c_str());
  if (!converter.valid()) return std::u16string();
  std::string utf8;
  std::string input = text;
  char* in = &input[0];
  size_t left = input.size();
  while (left > 0) {
    if (converter.Convert(&in, &left, utf8) == 0) break;
    // An invalid or incomplete byte sequence: one replacement per byte, then resynchronise.
    AppendUtf8(utf8, kReplacement);
    ++in;
    --left;
  }
  return DecodeUtf8(utf8);
}

std::string EncodeWithIconv(unsigned codePage, const std::u16string& text) {
  Converter converter(IconvName(codePage).c_str(), "UTF-8");
  if (!converter.valid()) return std::string();
  std::string out;
  std::string pending;  // UTF-8 of the code points since the last substitution
  auto flush = [&]() {
    char* in = &pending[0];
    size_t left = pending.size();
    while (left > 0) {
      if (converter.Convert(&in, &left, out) == 0) break;
      // A character the code page lacks: the default character in place of its UTF-8 bytes.
      out.push_back(kDefaultChar);
      unsigned char lead = static_cast<unsigned char>(*in);
      size_t skip = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (skip > left) skip = left;
      in += skip;
      left -= skip;
    }
    pending.clear();
  };
  for (size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    if (IsSurrogate(c)) {
      flush();
      out.push_back(kDefaultChar);
    } else {
      AppendUtf8(pending, c);
    }
  }
  flush();
  return out;
}

}  // namespace

std::u16string MultiByteToUtf16(unsigned codePage, const std::string& text) {
  std::string narrow(text.c_str());  // up to the first NUL, as the C-string interface reads it
  if (narrow.empty()) return std::u16string();
  return IsUtf8(codePage) ? DecodeUtf8(narrow) : DecodeWithIconv(codePage, narrow);
}

std::string Utf16ToMultiByte(unsigned codePage, const std::u16string& text) {
  std::u16string wide(text.c_str());
  if (wide.empty()) return std::string();
  return IsUtf8(codePage) ? EncodeUtf8(wide) : EncodeWithIconv(codePage, wide);
}
