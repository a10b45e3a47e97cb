#include "platform/language.h"

#include <windows.h>

#include "platform/console.h"
#include "platform/win32/wide_text.h"

std::string SystemLanguageName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = L"";
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) <= 0) return std::string();
  return WideToAnsi(name, wcslen(name));
}

bool TextOutputCarriesChinese() {
  const UINT codePage = GetACP();
  return ConsoleTextIsUtf8() || codePage == 936 || codePage == 54936 || codePage == CP_UTF8;
}
