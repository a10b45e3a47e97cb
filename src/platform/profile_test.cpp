#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
