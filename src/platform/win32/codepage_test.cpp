#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(CodePage, AnsiIsTheSystemCodePageOfTheTargetMachines) {
  // The Wine tests run in a Chinese locale; a Chinese Windows answers the same.
  ASSERT_EQ(GetACP(), 936u);
  EXPECT_EQ(Utf16ToMultiByte(kCodePageAnsi, u"中文"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(MultiByteToUtf16(kCodePageAnsi, "\xD6\xD0\xCE\xC4"), u"中文");
}

TEST(CodePage, ConvertsBetweenGbkUtf8AndUtf16) {
  struct Case {
    unsigned codePage;
    std::string narrow;
    std::u16string wide;
  };
  const Case cases[] = {
      {kCodePageGbk, "", u""},
      {kCodePageGbk, "abc", u"abc"},
      {kCodePageGbk, "\xD6\xD0\xCE\xC4 OK", u"中文 OK"},
      {kCodePageGbk, std::string("a\0\xD6\xD0", 4), std::u16string(u"a\0中", 3)},
      {kCodePageUtf8, "\xE4\xB8\xAD\xE6\x96\x87", u"中文"},
      {kCodePageUtf8, "\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MultiByteToUtf16(c.codePage, c.narrow), c.wide) << c.narrow;
    EXPECT_EQ(Utf16ToMultiByte(c.codePage, c.wide), c.narrow) << c.narrow;
  }
}

TEST(CodePage, BadInputIsSubstitutedNotReported) {
  // Ill-formed UTF-8 becomes U+FFFD; a character GBK lacks becomes its default character '?'.
  EXPECT_EQ(MultiByteToUtf16(kCodePageUtf8, "a\xC3"), u"a\uFFFD");
  EXPECT_EQ(MultiByteToUtf16(kCodePageUtf8, "\xFF"), u"\uFFFD");
  EXPECT_EQ(Utf16ToMultiByte(kCodePageGbk, u"a\u0E01b"), "a?b");
  EXPECT_EQ(Utf16ToMultiByte(kCodePageGbk, u"\U0001F600"), "??");
}

}  // namespace
