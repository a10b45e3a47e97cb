#include "platform/profile.h"

#include <cstring>

#include "platform/file_read.h"

// Our own reader of the INI dialect GetPrivateProfileStringA understands: "[section]" lines,
// "key=value" lines, ";" comment lines; names and values trimmed; names compared without regard to
// ASCII letter case; the first matching section is the one searched, its first matching key wins.

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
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

// Finds the key's value; false when the section or the key is missing or the key has no "=".
bool FindValue(const std::string& contents, const std::string& section, const std::string& key,
               std::string& value) {
  bool inSection = false;
  bool sectionSeen = false;
  size_t lineStart = 0;
  if (contents.compare(0, 3, "\xEF\xBB\xBF") == 0) lineStart = 3;
  while (lineStart < contents.size()) {
    size_t lineEnd = contents.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = contents.size();
    std::string line = Trimmed(contents, lineStart, lineEnd);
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

}  // namespace

std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              size_t maxLength, FileTrust trust) {
  std::string contents;
  std::string value;
  if (ReadBoundedFile(path, kIniFileLimit, contents, trust) &&
      FindValue(contents, section, key, value)) {
    value = WithoutSurroundingQuotes(value);
  } else {
    value = defaultValue;
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  if (value.size() > maxLength) value.resize(maxLength);
  return value;
}
