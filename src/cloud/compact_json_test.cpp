#include "cloud/compact_json.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

Json::Value Object(std::initializer_list<std::pair<std::string, Json::Value>> members) {
  Json::Value object(Json::objectValue);
  for (const auto& [name, value] : members) object[name] = value;
  return object;
}

TEST(CompactJsonText, WritesStructureAndOrdersMembersByUnsignedBytes) {
  struct Case {
    Json::Value value;
    std::string expected;
  } cases[] = {
      {Json::Value(Json::objectValue), "{}\n"},
      {Json::Value(Json::arrayValue), "[]\n"},
      {Json::Value(), "null\n"},
      {Json::Value(true), "true\n"},
      {Json::Value("x"), "\"x\"\n"},
      // Set in reverse; "B" < "a" < "\xC3..." (a byte above 127 sorts last, not first).
      {Object({{"\xC3\xA9t\xC3\xA9", 3}, {"a", 2}, {"B", 1}}),
       "{\"B\":1,\"a\":2,\"\xC3\xA9t\xC3\xA9\":3}\n"},
      {Object({{"list", Json::Value(Json::arrayValue)},
               {"nested", Object({{"z", Json::Value()}, {"y", Json::Value(Json::objectValue)}})}}),
       "{\"list\":[],\"nested\":{\"y\":{},\"z\":null}}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompactJsonText(c.value), c.expected);
}

TEST(CompactJsonText, EscapesOnlyQuotesBackslashesAndControlBytes) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"say \"hi\" \\ /path/", R"("say \"hi\" \\ /path/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\x01\x1a\x1f\x0b", R"("\u0001\u001A\u001F\u000B")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"\x7f", "\"\x7f\""},
      {"\xD6\xD0\xCE\xC4", "\"\xD6\xD0\xCE\xC4\""},                  // GBK
      {"\xE4\xB8\xAD\xE6\x96\x87", "\"\xE4\xB8\xAD\xE6\x96\x87\""},  // UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompactJsonText(Json::Value(c.text)), c.expected + "\n");
    // Member names follow the same rule.
    EXPECT_EQ(CompactJsonText(Object({{c.text, 1}})), "{" + c.expected + ":1}\n");
  }
}

// Numbers must read exactly as jsoncpp's own compact writer renders them.
TEST(CompactJsonText, NumbersMatchJsoncppFastWriter) {
  const double kInf = std::numeric_limits<double>::infinity();
  Json::Value values(Json::arrayValue);
  for (double d : {0.0, -0.0, 1.0, -2.5, 0.1, 3.5, 1e21, 1e-7, 123456789012345678.0, 1.5e300,
                   5e-324, std::ldexp(1.0, 53), 2.9, kInf, -kInf, std::nan("")}) {
    values.append(d);
  }
  values.append(Json::Value(std::numeric_limits<Json::Int64>::min()));
  values.append(Json::Value(std::numeric_limits<Json::Int64>::max()));
  values.append(Json::Value(std::numeric_limits<Json::UInt64>::max()));
  values.append(0);
  values.append(-1);
  Json::FastWriter writer;
  for (const Json::Value& value : values) EXPECT_EQ(CompactJsonText(value), writer.write(value));
  EXPECT_EQ(CompactJsonText(values), writer.write(values));

  // Amounts with two decimals, and doubles of any bit pattern.
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = random();
    double d = 0;
    if (i % 2 == 0) {
      d = static_cast<double>(static_cast<int64_t>(bits % 20000000) - 10000000) / 100.0;
    } else {
      std::memcpy(&d, &bits, sizeof d);
    }
    const Json::Value value(d);
    ASSERT_EQ(CompactJsonText(value), writer.write(value)) << i;
  }
}

}  // namespace
