#include "lang/language.h"

#include <cstdlib>

#include "platform/language.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

bool NamesSimplifiedChinese(const std::string& localeName) {
  std::string name = Lower(localeName.substr(0, localeName.find('@')));
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    const std::string codeset = name.substr(dot + 1);
    if (codeset != "utf-8" && codeset != "utf8") return false;
    name.resize(dot);
  }
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  if (name == "zh") return true;
  if (name.compare(0, 3, "zh_") != 0) return false;
  std::string rest = name.substr(3);
  if (rest.compare(0, 4, "hans") == 0) {
    rest = rest.substr(4);
    if (rest.empty()) return true;
    if (rest[0] != '_') return false;
    rest = rest.substr(1);
  }
  return rest == "cn" || rest == "sg";
}

Language LanguageOfName(const std::string& localeName) {
  return NamesSimplifiedChinese(localeName) ? Language::kChinese : Language::kEnglish;
}

Language ChosenLanguage() {
  const char* chosen = std::getenv(kLanguageVariable);
  return LanguageOfName(chosen != nullptr && *chosen != '\0' ? chosen : SystemLanguageName());
}

Language PeoplesLanguage() {
  const Language language = ChosenLanguage();
  if (language == Language::kChinese && !TextOutputCarriesChinese()) return Language::kEnglish;
  return language;
}
