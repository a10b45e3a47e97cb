#include "platform/profile.h"

#include "platform/codepage.h"

// Our own reader of the INI dialect GetPrivateProfileStringA understands: "[section]" lines,
// "key=value" lines, ";" comment lines; names and values trimmed; names compared without regard to
// ASCII letter case; the first matching section is the one searched, its first matching key wins.

namespace {

// ^Z ends the text of old DOS files; the system takes it for a blank too.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string Trimmed(const std::string& text, size_t begin, size_t end) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// One pair of matching single or double quotes around the whole value is removed.
std::string WithoutSurroundingQuotes(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string DefaultValue(std::string value, size_t maxLength) {
  while (!value.empty() && value.back() == ' ') value.pop_back();
  if (value.size() > maxLength) value.resize(maxLength);
  return value;
}

// Finds the key's value; false when the section or the key is missing or the key has no "=".
bool FindValue(const std::string& text, const std::string& section, const std::string& key,
               std::string& value) {
  bool inSection = false;
  bool sectionSeen = false;
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t lineEnd = text.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string line = Trimmed(text, lineStart, lineEnd);
    lineStart = lineEnd + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      if (close == std::string::npos) continue;  // not a section line; ignored
      if (sectionSeen) return false;             // only the first matching section counts
      inSection = EqualIgnoringCase(Trimmed(line, 1, close), section);
      sectionSeen = inSection;
      continue;
    }
    if (!inSection) continue;
    size_t equals = line.find('=');
    std::string name = Trimmed(line, 0, equals == std::string::npos ? line.size() : equals);
    if (!EqualIgnoringCase(name, key)) continue;
    if (equals == std::string::npos) return false;
    value = Trimmed(line, equals + 1, line.size());
    return true;
  }
  return false;
}

std::u16string Utf16Units(const std::string& bytes, size_t begin, bool bigEndian) {
  std::u16string units;
  units.reserve((bytes.size() - begin) / 2);
  for (size_t i = begin; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(
        static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return units;
}

}  // namespace

bool DecodeProfileText(const std::string& bytes, std::string& text, Message& reason) {
  std::u16string units;
  bool wide = true;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    units = MultiByteToUtf16(kCodePageUtf8, bytes.substr(3));
  } else if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
    units = Utf16Units(bytes, 2, false);
  } else if (bytes.compare(0, 2, "\xFE\xFF") == 0) {
    units = Utf16Units(bytes, 2, true);
  } else {
    wide = false;
  }
  if (wide ? units.find(u'\0') != std::u16string::npos : bytes.find('\0') != std::string::npos) {
    reason = Message(TextId::kFileNotText);
    return false;
  }
  text = wide ? Utf16ToMultiByte(kCodePageAnsi, units) : bytes;
  reason = Message();
  return true;
}

bool LoadProfileText(const std::string& path, FileTrust trust, std::string& text, Message* reason) {
  std::string bytes;
  Message why;
  if (!ReadBoundedFile(path, kIniFileLimit, bytes, trust, reason)) return false;
  if (DecodeProfileText(bytes, text, why)) return true;
  if (reason != nullptr) {
    *reason = why;
  } else {
    LogUnreadFile(path, why);
  }
  return false;
}

std::string ProfileString(const std::string& text, const std::string& section,
                          const std::string& key, const std::string& defaultValue,
                          size_t maxLength) {
  std::string value;
  if (!FindValue(text, section, key, value)) return DefaultValue(defaultValue, maxLength);
  value = WithoutSurroundingQuotes(value);
  if (value.size() > maxLength) value.resize(maxLength);
  return value;
}

bool HasProfileValue(const std::string& text, const std::string& section, const std::string& key) {
  std::string value;
  return FindValue(text, section, key, value);
}

std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              size_t maxLength, FileTrust trust) {
  std::string text;
  if (!LoadProfileText(path, trust, text)) return DefaultValue(defaultValue, maxLength);
  return ProfileString(text, section, key, defaultValue, maxLength);
}
