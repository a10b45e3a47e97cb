// Which language the agent's own texts for people are in: Simplified Chinese or English.
#pragma once

#include <string>

enum class Language { kEnglish, kChinese };

// The environment variable that chooses the language for one command or run ("zh_CN" or "en"),
// before the system's: for support scripts that read the reports, and for tests.
inline constexpr char kLanguageVariable[] = "QUILLMARK_LANG";

// Whether a locale name names Simplified Chinese: "zh", "zh_CN", "zh_SG", "zh-Hans" (also with a
// region after the script), as POSIX ("zh_CN.UTF-8", "zh_CN@modifier") or Windows ("zh-CN")
// spells it. Traditional Chinese ("zh_TW", "zh_HK", "zh_MO", "zh-Hant") is not: there is no
// Traditional catalogue. Neither is a locale whose codeset is not UTF-8 ("zh_CN.GB18030"): the
// Linux agent writes UTF-8 only.
bool NamesSimplifiedChinese(const std::string& localeName);

// The language of `localeName`: Chinese where it names Simplified Chinese, else English.
Language LanguageOfName(const std::string& localeName);

// The language chosen: by QUILLMARK_LANG when it is set and not empty, else by the system's
// (platform/language.h).
Language ChosenLanguage();

// The language for people now: the chosen one, but English where the agent's text output cannot
// carry Chinese.
Language PeoplesLanguage();
