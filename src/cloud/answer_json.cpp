#include "cloud/answer_json.h"

#include <json/reader.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "cloud/compact_json.h"
#include "codec/messages.h"

Json::Value AnswerToJson(const std::string& answer) {
  Json::Value parsed;
  try {
    Json::Reader reader;
    if (reader.parse(answer, parsed)) return parsed;
  } catch (const std::exception&) {
    // The reader throws on nesting beyond its depth limit; such an answer is kept as text.
  }
  return Json::Value(answer);
}

namespace {

// Far below jsoncpp's own limit; deeper answers take the tree path, which knows that limit.
constexpr int kMaxDepth = 200;
// Longer number tokens take the tree path; real amounts and ids are far shorter.
constexpr size_t kMaxNumberLength = 64;
// A reordering buffer above this size is given back after use.
constexpr size_t kKeptScratchSize = 1 << 20;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Object members are kept ordered as jsoncpp keeps them: unsigned bytes, then length.
int CompareNames(const char* a, size_t aLength, const char* b, size_t bLength) {
  const int c = std::memcmp(a, b, std::min(aLength, bLength));
  if (c != 0) return c;
  return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

// UTF-8 of a code point up to 0x10FFFF, as the reader encodes \u escapes; returns the length.
size_t EncodeUtf8(uint32_t cp, char* bytes) {
  if (cp <= 0x7F) {
    bytes[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp <= 0x7FF) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp <= 0xFFFF) {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
  bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Reads the answer as jsoncpp's Reader reads it and writes what CompactJsonText writes of the
// result. Whatever it is not sure to read the same way makes it give up (false).
class DirectReader {
 public:
  DirectReader(const std::string& text, std::string& out)
      : p(text.data()), end(text.data() + text.size()), out(out) {}

  bool Run() {
    SkipSpaces();
    // The text after the root value is ignored, as the reader ignores it.
    return Value(0);
  }

 private:
  struct Member {
    size_t nameOffset;  // in names
    size_t nameLength;
    size_t begin;  // of `"name":value` in out
    size_t end;
  };

  void SkipSpaces() {
    while (p != end && IsSpace(*p)) ++p;
  }

  bool Literal(const char* word, size_t length) {
    if (static_cast<size_t>(end - p) < length || std::memcmp(p, word, length) != 0) return false;
    p += length;
    out.append(word, length);
    return true;
  }

  bool Value(int depth) {
    if (p == end) return false;
    switch (*p) {
      case '{':
        return depth < kMaxDepth && Object(depth + 1);
      case '[':
        return depth < kMaxDepth && Array(depth + 1);
      case '"':
        return QuotedString();
      case 't':
        return Literal("true", 4);
      case 'f':
        return Literal("false", 5);
      case 'n':
        return Literal("null", 4);
      default:
        return (*p == '-' || IsDigit(*p)) && Number();
    }
  }

  // A string value, written escaped as CompactJsonText writes it; p is at the opening quote.
  // Runs without escapes are copied once, straight from the answer.
  bool QuotedString() {
    out += '"';
    const bool read = StringToken([this](const char* begin, const char* stop) {
      AppendCompactJsonEscaped(out, begin, stop);
    });
    out += '"';
    return read;
  }

  // A member name, decoded (and appended) into `decoded`.
  bool Name(std::string& decoded) {
    return StringToken(
        [&decoded](const char* begin, const char* stop) { decoded.append(begin, stop); });
  }

  // Reads a string token as the reader does, passing its decoded bytes to `sink` piece by piece.
  template <typename Sink>
  bool StringToken(Sink sink) {
    ++p;
    for (;;) {
      const char* run = p;
      while (p != end && *p != '"' && *p != '\\') ++p;
      if (p != run) sink(run, p);
      if (p == end) return false;
      if (*p++ == '"') return true;
      if (p == end) return false;
      char single = 0;
      switch (*p++) {
        case '"':
          single = '"';
          break;
        case '/':
          single = '/';
          break;
        case '\\':
          single = '\\';
          break;
        case 'b':
          single = '\b';
          break;
        case 'f':
          single = '\f';
          break;
        case 'n':
          single = '\n';
          break;
        case 'r':
          single = '\r';
          break;
        case 't':
          single = '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone second half
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return false;
            p += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp & 0x3FF) << 10) + (low & 0x3FF);
          }
          char utf8[4];
          const size_t n = EncodeUtf8(cp, utf8);
          sink(utf8, utf8 + n);
          continue;
        }
        default:
          return false;
      }
      sink(&single, &single + 1);
    }
  }

  bool Hex4(uint32_t& value) {
    if (end - p < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexValue(*p++);
      if (digit < 0) return false;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
  }

  // The token is what the reader takes as a number: a sign or digit, digits, a fraction, an
  // exponent, each part possibly empty. Only the strict JSON forms are read here.
  bool Number() {
    const char* start = p++;
    while (p != end && IsDigit(*p)) ++p;
    bool integral = true;
    if (p != end && *p == '.') {
      integral = false;
      ++p;
      while (p != end && IsDigit(*p)) ++p;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
      integral = false;
      ++p;
      if (p != end && (*p == '+' || *p == '-')) ++p;
      while (p != end && IsDigit(*p)) ++p;
    }
    const size_t length = static_cast<size_t>(p - start);
    if (length > kMaxNumberLength || !IsStrictNumber(start, p)) return false;
    if (integral && Integer(start, p)) return true;
    return Double(start, length);
  }

  static bool IsStrictNumber(const char* s, const char* e) {
    if (s != e && *s == '-') ++s;
    if (s == e) return false;
    if (*s == '0') {
      ++s;
    } else {
      if (!IsDigit(*s)) return false;
      while (s != e && IsDigit(*s)) ++s;
    }
    if (s != e && *s == '.') {
      ++s;
      if (s == e || !IsDigit(*s)) return false;
      while (s != e && IsDigit(*s)) ++s;
    }
    if (s != e && (*s == 'e' || *s == 'E')) {
      ++s;
      if (s != e && (*s == '+' || *s == '-')) ++s;
      if (s == e || !IsDigit(*s)) return false;
      while (s != e && IsDigit(*s)) ++s;
    }
    return s == e;
  }

  // The reader's integer decoding; false when the value does not fit and is read as a double.
  bool Integer(const char* s, const char* e) {
    const bool negative = *s == '-';
    if (negative) ++s;
    const uint64_t maxValue = negative ? uint64_t{1} << 63 : UINT64_MAX;
    const uint64_t threshold = maxValue / 10;
    uint64_t value = 0;
    while (s != e) {
      const uint64_t digit = static_cast<uint64_t>(*s++ - '0');
      if (value >= threshold && (value > threshold || s != e || digit > maxValue % 10)) {
        return false;
      }
      value = value * 10 + digit;
    }
    if (negative && value != 0) out += '-';
    out += std::to_string(value);
    return true;
  }

  // In the mantissa: a zero value written with such a digit has underflowed.
  static bool HasNonZeroDigit(const char* s, const char* e) {
    for (; s != e && *s != 'e' && *s != 'E'; ++s) {
      if (*s >= '1' && *s <= '9') return true;
    }
    return false;
  }

  bool Double(const char* s, size_t length) {
    double value = 0;
    const std::from_chars_result read = std::from_chars(s, s + length, value);
    // Out of range, below the normal range or rounded to zero: left to the reader, whose stream
    // extraction treats those its own way.
    if (read.ec != std::errc() || read.ptr != s + length || !std::isfinite(value)) return false;
    if (value == 0 ? HasNonZeroDigit(s, s + length) : std::fabs(value) < DBL_MIN) return false;
    AppendCompactJsonDouble(out, value);
    return true;
  }

  bool Array(int depth) {
    ++p;
    out += '[';
    SkipSpaces();
    if (p != end && *p == ']') {
      ++p;
      out += ']';
      return true;
    }
    for (;;) {
      SkipSpaces();
      if (!Value(depth)) return false;
      SkipSpaces();
      if (p == end) return false;
      if (*p == ']') {
        ++p;
        out += ']';
        return true;
      }
      if (*p++ != ',') return false;
      out += ',';
    }
  }

  bool Object(int depth) {
    ++p;
    const size_t open = out.size();
    out += '{';
    SkipSpaces();
    if (p != end && *p == '}') {
      ++p;
      out += '}';
      return true;
    }
    const size_t first = members.size();
    const size_t namesStart = names.size();
    bool ordered = true;
    for (;;) {
      SkipSpaces();
      if (p == end || *p != '"') return false;
      Member member;
      member.nameOffset = names.size();
      if (!Name(names)) return false;
      member.nameLength = names.size() - member.nameOffset;
      member.begin = out.size();
      AppendCompactJsonString(out, names.data() + member.nameOffset, names.data() + names.size());
      SkipSpaces();
      if (p == end || *p++ != ':') return false;
      out += ':';
      SkipSpaces();
      if (!Value(depth)) return false;
      member.end = out.size();
      if (members.size() > first) {
        const Member& last = members.back();
        ordered = ordered && CompareNames(names.data() + last.nameOffset, last.nameLength,
                                          names.data() + member.nameOffset, member.nameLength) < 0;
      }
      members.push_back(member);
      SkipSpaces();
      if (p == end) return false;
      if (*p == '}') break;
      if (*p++ != ',') return false;
      out += ',';
    }
    ++p;
    if (!ordered) Reorder(open, first);
    out += '}';
    members.resize(first);
    names.resize(namesStart);
    return true;
  }

  // Puts the members written after out[open] ('{') in name order, the last of equal names
  // winning as in the reader. All but the largest member are parked in `scratch`; the largest
  // is moved in place, so a large answer is not held twice.
  void Reorder(size_t open, size_t first) {
    order.clear();
    for (size_t i = first; i < members.size(); ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
      return CompareNames(names.data() + members[a].nameOffset, members[a].nameLength,
                          names.data() + members[b].nameOffset, members[b].nameLength) < 0;
    });
    kept.clear();
    for (size_t k = 0; k < order.size(); ++k) {
      const Member& m = members[order[k]];
      if (k + 1 < order.size()) {
        const Member& next = members[order[k + 1]];
        if (CompareNames(names.data() + m.nameOffset, m.nameLength, names.data() + next.nameOffset,
                         next.nameLength) == 0) {
          continue;
        }
      }
      kept.push_back(order[k]);
    }
    size_t largest = kept[0];
    for (size_t index : kept) {
      if (members[index].end - members[index].begin >
          members[largest].end - members[largest].begin) {
        largest = index;
      }
    }
    scratch.clear();
    for (size_t index : kept) {
      if (index == largest) continue;
      const Member& m = members[index];
      scratch.append(out, m.begin, m.end - m.begin);
    }
    size_t cursor = open + 1;
    size_t largestDestination = 0;
    for (size_t index : kept) {
      if (index == largest) largestDestination = cursor;
      cursor += members[index].end - members[index].begin + 1;
    }
    const Member& big = members[largest];
    char* data = &out[0];
    std::memmove(data + largestDestination, data + big.begin, big.end - big.begin);
    cursor = open + 1;
    size_t parked = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
      const Member& m = members[kept[k]];
      const size_t length = m.end - m.begin;
      if (kept[k] != largest) {
        std::memcpy(data + cursor, scratch.data() + parked, length);
        parked += length;
      }
      cursor += length;
      if (k + 1 < kept.size()) data[cursor++] = ',';
    }
    out.resize(cursor);
    if (scratch.capacity() > kKeptScratchSize) std::string().swap(scratch);
  }

  const char* p;
  const char* end;
  std::string& out;
  std::string names;
  std::string scratch;
  std::vector<Member> members;
  std::vector<size_t> order;
  std::vector<size_t> kept;
};

// True when the reader certainly rejects the text at its first token: a byte that starts no
// token at all (a value, a comment, a separator, or the NUL byte that ends the stream).
bool StartsWithNoToken(const std::string& answer) {
  for (char c : answer) {
    if (IsSpace(c)) continue;
    return std::strchr("{}[],:\"-0123456789tfn/", c) == nullptr;  // '\0' is found, too
  }
  return false;
}

// Length of the answer as one JSON string, quotes included.
size_t EscapedSize(const std::string& answer) {
  size_t size = 2;
  for (char c : answer) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != '"' && u != '\\') {
      size += 1;
    } else {
      size += std::strchr("\"\\\b\f\n\r\t", c) != nullptr && c != '\0' ? 2 : 6;
    }
  }
  return size;
}

}  // namespace

bool AppendAnswerJsonDirect(const std::string& answer, std::string& out) {
  const size_t size = out.size();
  // The reader's stream reads numbers in the global locale: '.' as the decimal point expected.
  const std::lconv* numeric = std::localeconv();
  if (numeric == nullptr || std::strcmp(numeric->decimal_point, ".") != 0) return false;
  if (StartsWithNoToken(answer)) {
    // Sized before it is written: escapes make the text longer than the answer, and growing a
    // full buffer would copy it.
    out.reserve(out.size() + EscapedSize(answer));
    AppendCompactJsonString(out, answer.data(), answer.data() + answer.size());
    return true;
  }
  bool read = false;
  try {
    read = DirectReader(answer, out).Run();
  } catch (const std::exception& e) {
    if (!IsMemoryShortage(e)) throw;
    read = false;  // the tree path reports the shortage its own way
  }
  if (!read) out.resize(size);
  return read;
}

void AppendAnswerJson(const std::string& answer, std::string& out) {
  if (AppendAnswerJsonDirect(answer, out)) return;
  AppendCompactJson(out, AnswerToJson(answer));
}
