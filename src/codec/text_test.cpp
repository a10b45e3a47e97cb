#include "codec/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace {

const std::string kChineseUtf8 = "申请内存失败";
const std::string kChineseGbk = "\xc9\xea\xc7\xeb\xc4\xda\xb4\xe6\xca\xa7\xb0\xdc";

TEST(ConvertCodePage, ChineseBetweenUtf8AndGbk) {
  EXPECT_EQ(ConvertCodePage(kChineseUtf8, kCodePageUtf8, kCodePageGbk), kChineseGbk);
  EXPECT_EQ(ConvertCodePage(kChineseGbk, kCodePageGbk, kCodePageUtf8), kChineseUtf8);
  EXPECT_EQ(ConvertCodePage("a中b", kCodePageUtf8, kCodePageGbk),
            "a\xd6\xd0"
            "b");
}

TEST(ConvertCodePage, CharacterGbkLacksBecomesTheDefaultCharacter) {
  // U+0E01 (Thai) and U+1F600 (outside the BMP) have no GBK form.
  EXPECT_EQ(ConvertCodePage("中\xe0\xb8\x81文\xf0\x9f\x98\x80!", kCodePageUtf8, kCodePageGbk),
            "\xd6\xd0?\xce\xc4?!");
}

TEST(ConvertCodePage, ReadsUpToTheFirstNul) {
  std::string withNul("中文\0tail", 10);
  EXPECT_EQ(ConvertCodePage(withNul, kCodePageUtf8, kCodePageGbk), "\xd6\xd0\xce\xc4");
  EXPECT_EQ(Utf8ToAnsi(withNul), "中文");
  EXPECT_EQ(AnsiToUtf8(std::string("ab\0cd", 5)), "ab");
}

TEST(ConvertCodePage, EmptyInputGivesEmptyOutput) {
  EXPECT_EQ(Utf8ToAnsi(""), "");
  EXPECT_EQ(AnsiToUtf8(""), "");
  EXPECT_EQ(ConvertCodePage("", kCodePageGbk, kCodePageUtf8), "");
  EXPECT_EQ(ConvertCodePage(std::string(1, '\0'), kCodePageUtf8, kCodePageGbk), "");
}

TEST(SplitText, AppendsNonEmptyPieces) {
  struct Case {
    std::string text;
    std::string delimiters;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a..b.", ".", {"a", "b"}},
      {".", ".", {}},
      {"abc", ".", {"abc"}},
      {"", ".", {}},
      {"abc", "", {}},
      {".x", ".", {"x"}},
      {"91110000MA01.0", ".", {"91110000MA01", "0"}},
      {"a,b;c,,d", ",;", {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> tokens;
    SplitText(c.text, c.delimiters, tokens, false);
    EXPECT_EQ(tokens, c.tokens) << c.text;
  }
}

TEST(SplitText, KeepsExistingTokensAndConvertsWhenAsked) {
  std::vector<std::string> tokens = {"kept"};
  SplitText("x.y", ".", tokens, false);
  EXPECT_EQ(tokens, (std::vector<std::string>{"kept", "x", "y"}));

  // The conversion reads each token as ANSI text: an ill-formed byte does not survive it.
  tokens.clear();
  const std::string converted = AnsiToUtf8("\xff");
  SplitText("a.\xff", ".", tokens, true);
  EXPECT_NE(converted, "\xff");
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", converted}));
}

TEST(IntToText, FormatsLikePercentD) {
  EXPECT_EQ(IntToText(-5), "-5");
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(10240), "10240");
  EXPECT_EQ(IntToText(INT32_MAX), "2147483647");
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

TEST(TextToInt, AtoiSemanticsSaturating) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"42", 42},
      {"  \t\n-0017xyz", -17},
      {"+8", 8},
      {"", 0},
      {"abc", 0},
      {"- 5", 0},
      {"12 34", 12},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"99999999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999999", INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
  }
}

}  // namespace
