#include "lang/message.h"

#include <ostream>

#include "platform/test_override.h"

namespace {

struct CatalogueEntry {
  const char* name;
  const char* english;
  const char* chinese;
};

// Names without the "k" of the identifier.
constexpr CatalogueEntry kCatalogue[] = {
#define QM_TEXT(id, english, chinese) {&#id[1], english, chinese},
#include "lang/texts.inc"
#undef QM_TEXT
};
constexpr size_t kCatalogueSize = sizeof kCatalogue / sizeof kCatalogue[0];

const CatalogueEntry& EntryOf(TextId id) { return kCatalogue[static_cast<size_t>(id)]; }

bool ValuesMarked() {
  static const bool marked = TestOverride(kTestMarkValues, 0) != 0;
  return marked;
}

// The value of "{n}" at `text[at]` (1 to 9), else 0.
size_t PlaceholderAt(const char* text, size_t at) {
  if (text[at] == '{' && text[at + 1] >= '1' && text[at + 1] <= '9' && text[at + 2] == '}') {
    return static_cast<size_t>(text[at + 1] - '0');
  }
  return 0;
}

// The next character of `utf8` from `at`: its code point, `at` moved past it. An ill-formed byte
// counts as one character of its own.
char32_t NextCodePoint(const std::string& utf8, size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(utf8[at++]);
  size_t length = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t c = length == 3   ? lead & 0x07
               : length == 2 ? lead & 0x0F
               : length == 1 ? lead & 0x1F
                             : lead;
  for (; length > 0 && at < utf8.size(); --length) {
    const unsigned char next = static_cast<unsigned char>(utf8[at]);
    if ((next & 0xC0) != 0x80) break;
    c = (c << 6) | (next & 0x3F);
    ++at;
  }
  return c;
}

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

Message Message::Verbatim(std::string utf8) {
  Message message;
  message.verbatim_ = std::move(utf8);
  return message;
}

Message Message::WithValues(TextId id, std::vector<Message> values) {
  Message message(id);
  message.values_ = std::move(values);
  return message;
}

std::ostream& operator<<(std::ostream& out, const Message& message) {
  return out << message.English();
}

void Message::Render(Language language, bool marked, std::string& out) const {
  if (!fromCatalogue_) {
    if (marked) out += kValueStart;
    out += verbatim_;
    if (marked) out += kValueEnd;
    return;
  }
  const char* text = CatalogueText(id_, language);
  for (size_t at = 0; text[at] != '\0';) {
    const size_t n = PlaceholderAt(text, at);
    if (n == 0 || n > values_.size()) {
      out += text[at++];
      continue;
    }
    values_[n - 1].Render(language, marked, out);
    at += 3;
  }
}

std::string Message::ForPeople(Language language) const {
  std::string out;
  Render(language, ValuesMarked(), out);
  return out;
}

std::string Message::In(Language language) const {
  std::string out;
  Render(language, false, out);
  return out;
}

const char* CatalogueText(TextId id, Language language) {
  const CatalogueEntry& entry = EntryOf(id);
  return language == Language::kChinese ? entry.chinese : entry.english;
}

const char* TextName(TextId id) { return EntryOf(id).name; }

bool TextIdOfName(const std::string& name, TextId& id) {
  for (size_t i = 0; i < kCatalogueSize; ++i) {
    if (name == kCatalogue[i].name) {
      id = static_cast<TextId>(i);
      return true;
    }
  }
  return false;
}

size_t ValueCount(TextId id) {
  size_t count = 0;
  const char* text = EntryOf(id).english;
  for (size_t at = 0; text[at] != '\0'; ++at) {
    const size_t n = PlaceholderAt(text, at);
    if (n > count) count = n;
  }
  return count;
}

std::vector<TextId> AllTextIds() {
  std::vector<TextId> ids;
  for (size_t i = 0; i < kCatalogueSize; ++i) ids.push_back(static_cast<TextId>(i));
  return ids;
}

size_t DisplayWidth(const std::string& utf8) {
  size_t columns = 0;
  for (size_t at = 0; at < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, at);
    if (c < 0x20 || c == 0x7F) continue;
    columns += IsWide(c) ? 2 : 1;
  }
  return columns;
}

std::string PadToColumns(const std::string& utf8, size_t columns) {
  const size_t width = DisplayWidth(utf8);
  return width >= columns ? utf8 : utf8 + std::string(columns - width, ' ');
}
