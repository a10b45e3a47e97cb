// The agent's own texts for people, from one catalogue in English and Simplified Chinese
// (texts.inc), with the values they carry kept apart: paths, names, numbers and the texts of
// others (the cloud's, libcurl's, the operating system's, and the fixed Chinese texts of the run
// summary and its errors) are never translated. A text's values are numbered, {1}, {2}, ..., so
// that each language orders them its own way.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lang/language.h"

enum class TextId : uint16_t {
#define QM_TEXT(id, english, chinese) id,
#include "lang/texts.inc"
#undef QM_TEXT
};

class Message {
 public:
  // No text at all.
  Message() = default;

  // The catalogue's text `id` with its values: Messages, texts (UTF-8) or whole numbers.
  template <typename... Values>
  explicit Message(TextId id, Values&&... values) : id_(id), fromCatalogue_(true) {
    values_.reserve(sizeof...(values));
    (values_.push_back(ValueOf(std::forward<Values>(values))), ...);
  }

  // A value shown as it is in every language (UTF-8).
  static Message Verbatim(std::string utf8);
  // The catalogue's text `id` with values already made (read back from a record).
  static Message WithValues(TextId id, std::vector<Message> values);

  bool empty() const { return !fromCatalogue_ && verbatim_.empty(); }
  bool fromCatalogue() const { return fromCatalogue_; }
  TextId id() const { return id_; }
  const std::string& verbatim() const { return verbatim_; }
  const std::vector<Message>& values() const { return values_; }

  // The text for a person in `language` (UTF-8). In a test build with QUILLMARK_TEST_MARK_VALUES
  // set, every value is enclosed in kValueStart and kValueEnd, so that a test can tell the
  // catalogue's words from the values.
  std::string ForPeople(Language language) const;
  // The text in `language`, never marked: for texts of the system's own that embed it (the
  // Chinese error texts), logs, records and programs.
  std::string In(Language language) const;
  std::string English() const { return In(Language::kEnglish); }

 private:
  static Message ValueOf(Message value) { return value; }
  static Message ValueOf(const std::string& text) { return Verbatim(text); }
  static Message ValueOf(std::string&& text) { return Verbatim(std::move(text)); }
  static Message ValueOf(const char* text) { return Verbatim(text); }
  template <typename Number,
            typename = std::enable_if_t<std::is_integral_v<std::decay_t<Number>> &&
                                        !std::is_same_v<std::decay_t<Number>, bool> &&
                                        !std::is_same_v<std::decay_t<Number>, char>>>
  static Message ValueOf(Number number) {
    return Verbatim(std::to_string(number));
  }
  void Render(Language language, bool marked, std::string& out) const;

  TextId id_ = TextId{};
  bool fromCatalogue_ = false;
  std::string verbatim_;
  std::vector<Message> values_;
};

// The English text, for test diagnostics.
std::ostream& operator<<(std::ostream& out, const Message& message);

// The bytes that enclose a value in a marked test build's texts for people.
inline constexpr char kValueStart = '\x01';
inline constexpr char kValueEnd = '\x02';

// The catalogue's two texts of `id` and its stable name (the record keeps messages by name).
const char* CatalogueText(TextId id, Language language);
const char* TextName(TextId id);
// The id of a stable name; false when the catalogue has no such text.
bool TextIdOfName(const std::string& name, TextId& id);
// How many values the catalogue's text `id` takes: its highest {n}.
size_t ValueCount(TextId id);
// Every id of the catalogue, in its order.
std::vector<TextId> AllTextIds();

// The columns `utf8` takes on a terminal: two for each East Asian wide character (Chinese), none
// for control characters, one for any other.
size_t DisplayWidth(const std::string& utf8);
// `utf8` followed by blanks up to `columns` columns (none when it is as wide or wider).
std::string PadToColumns(const std::string& utf8, size_t columns);
