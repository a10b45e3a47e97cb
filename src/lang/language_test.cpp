#include "lang/language.h"

#include <gtest/gtest.h>

#include "testsupport/scoped_env.h"

namespace {

TEST(Language, SimplifiedChineseIsTheLocalesOfSimplifiedChineseInUtf8) {
  const struct {
    const char* name;
    bool chinese;
  } cases[] = {
      {"zh_CN.UTF-8", true},  {"zh_CN.utf8", true},   {"zh_CN", true},
      {"zh_SG.UTF-8", true},  {"zh", true},           {"zh_CN@pinyin", true},
      {"zh-CN", true},        {"zh-SG", true},        {"zh-Hans", true},
      {"zh-Hans-CN", true},   {"ZH_cn.UTF-8", true},  {"zh_TW.UTF-8", false},
      {"zh_HK.UTF-8", false}, {"zh_MO", false},       {"zh-TW", false},
      {"zh-Hant", false},     {"zh-Hant-HK", false},  {"zh_CN.GB18030", false},
      {"zh_CN.GBK", false},   {"en_US.UTF-8", false}, {"C.UTF-8", false},
      {"C", false},           {"POSIX", false},       {"", false},
      {"zhx", false},         {"zh_", false},         {"en", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamesSimplifiedChinese(c.name), c.chinese) << c.name;
    EXPECT_EQ(LanguageOfName(c.name), c.chinese ? Language::kChinese : Language::kEnglish)
        << c.name;
  }
}

// LC_ALL before LC_MESSAGES before LANG, an empty one counting as unset; QUILLMARK_LANG before
// them all.
TEST(Language, TheChoiceBeforeTheSystemsOrder) {
  const struct {
    const char* all;
    const char* messages;
    const char* lang;
    const char* chosen;
    Language expected;
  } cases[] = {
      {"", "", "zh_CN.UTF-8", "", Language::kChinese},
      {"", "en_US.UTF-8", "zh_CN.UTF-8", "", Language::kEnglish},
      {"zh_CN.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "", Language::kChinese},
      {"C", "", "zh_CN.UTF-8", "", Language::kEnglish},
      {"", "", "", "", Language::kEnglish},
      {"", "", "zh_CN.UTF-8", "en", Language::kEnglish},
      {"C.UTF-8", "", "", "zh_CN", Language::kChinese},
      {"", "", "", "zh", Language::kChinese},
  };
  for (const auto& c : cases) {
    const std::string values[] = {c.all, c.messages, c.lang, c.chosen};
    ScopedEnvironmentVariable all("LC_ALL", &values[0]);
    ScopedEnvironmentVariable messages("LC_MESSAGES", &values[1]);
    ScopedEnvironmentVariable lang("LANG", &values[2]);
    ScopedEnvironmentVariable chosen(kLanguageVariable, &values[3]);
    EXPECT_EQ(PeoplesLanguage(), c.expected)
        << c.all << "|" << c.messages << "|" << c.lang << "|" << c.chosen;
  }
}

}  // namespace
