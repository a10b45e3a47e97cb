#include "platform/profile.h"

#include <gtest/gtest.h>

#include "platform/win32/testing/win32_test_support.h"

namespace {

TEST(Profile, ReadsWithTheSystemRules) {
  TemporaryFolder folder;
  std::wstring path = folder.path() + L"netcfg.ini";
  std::string longValue(3000, 'v');
  WriteFileBytes(path,
                 "; settings\r\n"
                 "[NET_CONFIG]\r\n"
                 "  URL_D =  https://collect.example:8443/api  \r\n"
                 "URL_YKP=\"https://log.example\"\r\n"
                 "name=\xD6\xD0\xCE\xC4\r\n"  // 中文 in GBK
                 "long=" +
                     longValue +
                     "\r\n"
                     "[OTHER]\r\n"
                     "URL_D=other\r\n");
  std::string file = Ansi(path);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"NET_CONFIG", "URL_D", "https://collect.example:8443/api"},
      {"net_config", "url_d", "https://collect.example:8443/api"},
      {"NET_CONFIG", "URL_YKP", "https://log.example"},
      {"NET_CONFIG", "name", "\xD6\xD0\xCE\xC4"},
      {"OTHER", "URL_D", "other"},
      {"NET_CONFIG", "missing", "default"},
      {"MISSING", "URL_D", "default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadProfileString(file, c.section, c.key, "default"), c.expected)
        << c.section << "/" << c.key;
  }
  EXPECT_EQ(ReadProfileString(file, "NET_CONFIG", "long", ""), longValue.substr(0, 255));
  EXPECT_EQ(ReadProfileString(file, "NET_CONFIG", "long", "", 100000), longValue);
  EXPECT_EQ(ReadProfileString(file, "NET_CONFIG", "URL_D", "", 5), "https");
  EXPECT_EQ(ReadProfileString(Ansi(folder.path() + L"missing.ini"), "NET_CONFIG", "URL_D", "d"),
            "d");
}

}  // namespace
