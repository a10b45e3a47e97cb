#include "cloud/compact_json.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void AppendQuoted(std::string& out, const char* begin, const char* end) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (const char* p = begin; p != end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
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
      default:
        if (c < 0x20) {  // a NUL byte inside a string included: the text must stay valid JSON
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0x0F];
        } else {
          out += static_cast<char>(c);  // GBK and UTF-8 bytes pass unchanged
        }
    }
  }
  out += '"';
}

// jsoncpp's rendering of a double: 17 significant digits, "." whatever the locale, ".0" added
// when the text would read as an integer, and its stand-ins for the non-finite values.
void AppendDouble(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "null";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-1e+9999" : "1e+9999";
    return;
  }
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%.17g", value);
  if (length <= 0) return;
  std::string text(buffer, static_cast<size_t>(length));
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  if (text.find('.') == std::string::npos && text.find('e') == std::string::npos) text += ".0";
  out += text;
}

void AppendValue(std::string& out, const Json::Value& value) {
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
      AppendDouble(out, value.asDouble());
      break;
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      if (value.getString(&begin, &end))
        AppendQuoted(out, begin, end);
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
        AppendValue(out, value[i]);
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
          AppendQuoted(out, name, nameEnd);
        else
          AppendQuoted(out, nullptr, nullptr);
        out += ':';
        AppendValue(out, *it);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::string CompactJsonText(const Json::Value& value) {
  std::string out;
  AppendValue(out, value);
  out += '\n';
  return out;
}
