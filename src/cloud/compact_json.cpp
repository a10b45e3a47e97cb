#include "cloud/compact_json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Bytes a string keeps as they are: everything but the quote, the backslash and control bytes.
bool IsPlainStringByte(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

}  // namespace

void AppendCompactJsonString(std::string& out, const char* begin, const char* end) {
  out += '"';
  AppendCompactJsonEscaped(out, begin, end);
  out += '"';
}

void AppendCompactJsonEscaped(std::string& out, const char* begin, const char* end) {
  static const char kHex[] = "0123456789ABCDEF";
  const char* p = begin;
  while (p != end) {
    const char* run = p;
    while (p != end && IsPlainStringByte(static_cast<unsigned char>(*p))) ++p;
    out.append(run, static_cast<size_t>(p - run));  // GBK and UTF-8 bytes pass unchanged
    if (p == end) break;
    const unsigned char c = static_cast<unsigned char>(*p++);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        // A NUL byte inside a string included: the text must stay valid JSON.
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0x0F]};
        out.append(escape, sizeof escape);
      }
    }
  }
}

// jsoncpp's rendering of a double: 17 significant digits, "." whatever the locale, ".0" added
// when the text would read as an integer, and its stand-ins for the non-finite values.
void AppendCompactJsonDouble(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "null";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-1e+9999" : "1e+9999";
    return;
  }
  // std::to_chars with a precision writes what printf's %.17g writes in the "C" locale, without
  // its cost; answers carry an amount in every other member.
  char buffer[64];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  if (written.ec != std::errc()) return;
  const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void AppendCompactJson(std::string& out, const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      out += "null";
      break;
    case Json::intValue:
      out += std::to_string(value.asLargestInt());
      break;
    case Json::uintValue:
      out += std::to_string(value.asLargestUInt());
      break;
    case Json::realValue:
      AppendCompactJsonDouble(out, value.asDouble());
      break;
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      if (value.getString(&begin, &end))
        AppendCompactJsonString(out, begin, end);
      else
        out += "\"\"";
      break;
    }
    case Json::booleanValue:
      out += value.asBool() ? "true" : "false";
      break;
    case Json::arrayValue: {
      out += '[';
      const Json::ArrayIndex size = value.size();
      for (Json::ArrayIndex i = 0; i < size; ++i) {
        if (i > 0) out += ',';
        AppendCompactJson(out, value[i]);
      }
      out += ']';
      break;
    }
    case Json::objectValue: {
      // jsoncpp keeps members ordered by memcmp of their names, i.e. unsigned byte order.
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        const char* nameEnd = nullptr;
        const char* name = it.memberName(&nameEnd);
        if (name != nullptr)
          AppendCompactJsonString(out, name, nameEnd);
        else
          AppendCompactJsonString(out, nullptr, nullptr);
        out += ':';
        AppendCompactJson(out, *it);
      }
      out += '}';
      break;
    }
  }
}

std::string CompactJsonText(const Json::Value& value) {
  std::string out;
  AppendCompactJson(out, value);
  out += '\n';
  return out;
}
