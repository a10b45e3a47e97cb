#include "platform/language.h"

#include <cstdlib>

std::string SystemLanguageName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return std::string();
}

bool TextOutputCarriesChinese() { return true; }
