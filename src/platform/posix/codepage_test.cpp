#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

TEST(MultiByteToUtf16, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"A\xe4\xb8\xad", u"A中"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"\xff"
       "A",
       {kReplacement, u'A'}},
      {"\xc0\x80", {kReplacement, kReplacement}},  // overlong
      {"\xe4\xb8", {kReplacement}},                // cut short at the end
      {"\xe4\xb8"
       "A",
       {kReplacement, u'A'}},                                        // cut short in the middle
      {"\xed\xa0\x80", {kReplacement, kReplacement, kReplacement}},  // encoded surrogate
      {"\xf4\x90\x80\x80", {kReplacement, kReplacement, kReplacement, kReplacement}},  // > U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MultiByteToUtf16(kCodePageUtf8, c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(MultiByteToUtf16(kCodePageAnsi, c.utf8), c.utf16) << c.utf8;
  }
}

TEST(MultiByteToUtf16, Gbk) {
  EXPECT_EQ(MultiByteToUtf16(kCodePageGbk, "\xd6\xd0\x80x"), u"中€x");
  // A lead byte with an invalid trail byte, and one at the end of the text.
  EXPECT_EQ(MultiByteToUtf16(kCodePageGbk, "\x81 \xd6"),
            (std::u16string{kReplacement, u' ', kReplacement}));
  EXPECT_EQ(MultiByteToUtf16(kCodePageGbk, std::string("\xd6\xd0\0\xd6\xd0", 5)), u"中");
}

TEST(Utf16ToMultiByte, UnpairedSurrogates) {
  const std::u16string lone = {u'a', 0xD800, u'b', 0xDC00};
  EXPECT_EQ(Utf16ToMultiByte(kCodePageUtf8, lone),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  EXPECT_EQ(Utf16ToMultiByte(kCodePageGbk, lone), "a?b?");
}

TEST(Utf16ToMultiByte, Gbk) {
  EXPECT_EQ(Utf16ToMultiByte(kCodePageGbk, u"€中文"), "\x80\xd6\xd0\xce\xc4");
  EXPECT_EQ(Utf16ToMultiByte(kCodePageGbk, u"\U0001F600中"), "?\xd6\xd0");
  EXPECT_EQ(Utf16ToMultiByte(kCodePageGbk, std::u16string(u"中\0文", 3)), "\xd6\xd0");
  EXPECT_EQ(Utf16ToMultiByte(kCodePageGbk, u""), "");
}

}  // namespace
