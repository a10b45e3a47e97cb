#include "cloud/read_rules.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const Json::Value* FindMember(const Json::Value& container, const char* name) {
  if (!container.isObject()) return nullptr;
  return container.find(name, name + std::char_traits<char>::length(name));
}

std::string TypeErrorText(const char* name) { return std::string(name) + "节点类型错误"; }

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The exponent's sign tells overflow (HUGE_VAL) from underflow (0), as strtod reports them.
bool HasNegativeExponent(const char* begin, const char* end, char marker) {
  for (const char* q = begin; q + 1 < end; ++q) {
    if ((*q | 0x20) == marker && q[1] == '-') return true;
  }
  return false;
}

}  // namespace

bool ReadMemberText(const Json::Value& container, const char* name, std::string& text,
                    std::string& error) {
  const Json::Value* member = FindMember(container, name);
  if (member == nullptr || member->isNull()) {
    text.clear();
    return true;
  }
  if (member->isString()) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (member->getString(&begin, &end)) {
      text.assign(begin, end);
    } else {
      text.clear();
    }
    return true;
  }
  if (member->isBool()) {
    text = member->asBool() ? "true" : "false";
    return true;
  }
  error = TypeErrorText(name);
  return false;
}

bool ReadMemberInt32(const Json::Value& container, const char* name, int32_t& number,
                     std::string& error) {
  const Json::Value* member = FindMember(container, name);
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  if (member == nullptr || member->isNull()) {
    number = 0;
    return true;
  }
  switch (member->type()) {
    case Json::booleanValue:
      number = member->asBool() ? 1 : 0;
      return true;
    case Json::intValue: {
      const Json::LargestInt value = member->asLargestInt();
      if (value >= INT32_MIN && value <= INT32_MAX) {
        number = static_cast<int32_t>(value);
        return true;
      }
      break;
    }
    case Json::uintValue: {
      const Json::LargestUInt value = member->asLargestUInt();
      if (value <= static_cast<Json::LargestUInt>(INT32_MAX)) {
        number = static_cast<int32_t>(value);
        return true;
      }
      break;
    }
    case Json::realValue: {
      const double truncated = std::trunc(member->asDouble());
      if (truncated >= kMin && truncated <= kMax) {  // false for NaN too
        number = static_cast<int32_t>(truncated);
        return true;
      }
      break;
    }
    default:
      error = TypeErrorText(name);
      return false;
  }
  error = std::string(name) + "的值超出整数范围";
  return false;
}

double TextToDouble(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p != end && IsCSpace(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end || *p == '+' || *p == '-') return 0.0;  // from_chars would accept a second sign

  const bool hex = end - p > 2 && p[0] == '0' && (p[1] | 0x20) == 'x' &&
                   std::isxdigit(static_cast<unsigned char>(p[2]));
  if (hex) p += 2;
  double value = 0.0;
  const std::from_chars_result result =
      std::from_chars(p, end, value, hex ? std::chars_format::hex : std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = HasNegativeExponent(p, result.ptr, hex ? 'p' : 'e') ? 0.0 : HUGE_VAL;
  } else if (result.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}
