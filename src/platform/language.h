// The language the system shows its user, and whether the agent's text output can carry Chinese.
#pragma once

#include <string>

// The name of the user's display language: on Linux the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty ("zh_CN.UTF-8"); on Windows the user's UI language
// (GetUserDefaultUILanguage) as a locale name ("zh-CN"). Empty when there is none.
std::string SystemLanguageName();

// Whether the agent's reports can show Chinese characters where they are written: on Linux
// always (UTF-8); on Windows when they are written in UTF-8 for Quillmark.com (platform/console.h)
// or the ANSI code page is a Chinese one (936, 54936) or UTF-8.
bool TextOutputCarriesChinese();
