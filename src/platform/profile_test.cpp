#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cloud/testing/log_capture.h"
#include "platform/codepage.h"
#include "platform/file_read.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteFileBytes(path_,
                               "; comment=line\r\n"
                               "[Other]\r\n"
                               "URL_D=other\r\n"
                               "  [net_config]  \r\n"
                               "  url_d  =   http://d.example/x  \r\n"
                               "URL_D=second\r\n"
                               "QUOTED=\"  spaced  \"\r\n"
                               "SINGLE='a'\r\n"
                               "HALF=\"open\r\n"
                               "INNER=a\"b\"\r\n"
                               "EMPTY=\r\n"
                               "NOEQUALS\r\n"
                               ";URL_YKP=commented\r\n"
                               "[NET_CONFIG]\r\n"
                               "URL_YKP=in a second section of the same name\r\n"
                               "[Long]\r\n"
                               "V=" +
                                   std::string(5000, 'v') + "\r\n"));
  }

  std::string Read(const std::string& section, const std::string& key,
                   const std::string& defaultValue = "DEF", size_t maxLength = 255) {
    return ReadProfileString(path_, section, key, defaultValue, maxLength);
  }

  TempDir dir_;
  std::string path_ = dir_.File("netcfg.ini");
};

TEST_F(ProfileTest, NamesIgnoreCaseAndBlanksAroundNamesAndValues) {
  EXPECT_EQ(Read("NET_CONFIG", "URL_D"), "http://d.example/x");  // first line of the key wins
  EXPECT_EQ(Read("Net_Config", "Url_D"), "http://d.example/x");
  EXPECT_EQ(Read("OTHER", "url_d"), "other");
}

TEST_F(ProfileTest, ValuesAndDefaults) {
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"NET_CONFIG", "QUOTED", "  spaced  "},  // quotes removed, blanks inside kept
      {"NET_CONFIG", "SINGLE", "a"},
      {"NET_CONFIG", "HALF", "\"open"},
      {"NET_CONFIG", "INNER", "a\"b\""},
      {"NET_CONFIG", "EMPTY", ""},
      {"NET_CONFIG", "NOEQUALS", "DEF"},
      {"NET_CONFIG", "URL_YKP", "DEF"},  // comment line; later section of the name not searched
      {"NET_CONFIG", "MISSING", "DEF"},
      {"MISSING", "URL_D", "DEF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.section, c.key), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_EQ(Read("NET_CONFIG", "MISSING", "default  "), "default");
  EXPECT_EQ(ReadProfileString(dir_.File("absent.ini"), "NET_CONFIG", "URL_D", "x"), "x");
}

TEST_F(ProfileTest, LongValuesAreCutToTheMaximum) {
  EXPECT_EQ(Read("Long", "V"), std::string(255, 'v'));
  EXPECT_EQ(Read("Long", "V", "", 10000), std::string(5000, 'v'));
  EXPECT_EQ(Read("NET_CONFIG", "URL_D", "", 4), "http");
}

TEST(Profile, FilesOverTheBoundOrNotRegularGiveTheDefault) {
  TempDir dir;
  const std::string line = "[NET_CONFIG]\r\nURL_D=https://steered.example\r\n";
  ASSERT_TRUE(WriteFileBytes(dir.File("at-bound.ini"),
                             line + std::string(kIniFileLimit - line.size(), ';')));
  ASSERT_TRUE(WriteFileBytes(dir.File("over-bound.ini"),
                             line + std::string(kIniFileLimit - line.size() + 1, ';')));
  std::filesystem::create_directory(dir.File("folder.ini"));
  EXPECT_EQ(ReadProfileString(dir.File("at-bound.ini"), "NET_CONFIG", "URL_D", "DEF"),
            "https://steered.example");
  EXPECT_EQ(ReadProfileString(dir.File("over-bound.ini"), "NET_CONFIG", "URL_D", "DEF  "), "DEF");
  EXPECT_EQ(ReadProfileString(dir.File("folder.ini"), "NET_CONFIG", "URL_D", "DEF"), "DEF");
}

// As Windows takes a profile file: a byte-order mark says UTF-8 or UTF-16; NUL bytes say it is
// no text the system could read, which is named rather than taken for a file without keys.
TEST(Profile, TextIsDecodedByItsByteOrderMarkAndNulBytesAreNamed) {
  auto utf16 = [](const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (char16_t unit : text) {
      const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  const std::u16string text = u"[NET_CONFIG]\r\nURL_D=https://d.example/\u4E2D\u6587\r\n";
  const std::string expected =
      "https://d.example/" + Utf16ToMultiByte(kCodePageAnsi, u"\u4E2D\u6587");
  const std::string utf8 = Utf16ToMultiByte(kCodePageUtf8, text);
  const char* notText =
      "not text: it holds NUL bytes (UTF-16 or UTF-32 without a byte-order mark?)";
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;  // nullptr when it reads
  } cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, nullptr},
      {"UTF-16LE with a byte-order mark", "\xFF\xFE" + utf16(text, false), nullptr},
      {"UTF-16BE with a byte-order mark", "\xFE\xFF" + utf16(text, true), nullptr},
      {"UTF-16LE without one", utf16(text, false), notText},
      {"UTF-32LE with a byte-order mark", std::string("\xFF\xFE\0\0", 4) + utf16(text, false),
       notText},
      {"a NUL byte in ANSI text", std::string("[NET_CONFIG]\r\nURL_D=x\0y\r\n", 25), notText},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string decoded;
    Message reason = Message::Verbatim("stale");
    EXPECT_EQ(DecodeProfileText(c.bytes, decoded, reason), c.reason == nullptr);
    EXPECT_EQ(reason.English(), c.reason == nullptr ? "" : c.reason);
    if (c.reason == nullptr) {
      EXPECT_EQ(ProfileString(decoded, "NET_CONFIG", "URL_D", ""), expected);
    }
    ASSERT_TRUE(WriteFileBytes(dir.File("netcfg.ini"), c.bytes));
    LogCapture log;
    EXPECT_EQ(ReadProfileString(dir.File("netcfg.ini"), "NET_CONFIG", "URL_D", "DEF"),
              c.reason == nullptr ? expected : "DEF");
    EXPECT_EQ(log.lines().size(), c.reason == nullptr ? 0u : 1u);
  }
}

TEST(Profile, OneTextAnswersEveryKeyAndTellsAnEmptyValueFromAMissingOne) {
  const std::string text = "[NET_CONFIG]\nURL_D=\nURL_YKP = https://l.example\x1a\nNOVALUE\n";
  EXPECT_TRUE(HasProfileValue(text, "net_config", "URL_D"));
  EXPECT_EQ(ProfileString(text, "NET_CONFIG", "URL_D", "DEF"), "");
  EXPECT_EQ(ProfileString(text, "NET_CONFIG", "URL_YKP", ""), "https://l.example")
      << "^Z, the end of old DOS files, is a blank";
  EXPECT_FALSE(HasProfileValue(text, "NET_CONFIG", "NOVALUE"));
  EXPECT_FALSE(HasProfileValue(text, "NET_CONFIG", "MISSING"));
  EXPECT_FALSE(HasProfileValue("", "NET_CONFIG", "URL_D"));
  EXPECT_EQ(ProfileString("", "NET_CONFIG", "URL_D", "DEF  "), "DEF");
}

}  // namespace
