#include "platform/registry.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/codepage.h"
#include "platform/file_read.h"
#include "platform/paths.h"

// HKEY_LOCAL_MACHINE is a registry export file in the standard ".reg" text format, read on every
// call: header "Windows Registry Editor Version 5.00" (UTF-16LE with BOM, or UTF-8) or "REGEDIT4"
// (ANSI), "[HKEY_LOCAL_MACHINE\..]" key lines, and "name"=data or @=data value lines with string,
// dword: and hex(N): data. Values are kept as the registry stores them (type and bytes), so both
// readers apply the same rules as on Windows.

namespace {

constexpr uint32_t kTypeString = 1;        // REG_SZ
constexpr uint32_t kTypeExpandString = 2;  // REG_EXPAND_SZ
constexpr uint32_t kTypeBinary = 3;        // REG_BINARY
constexpr uint32_t kTypeDword = 4;         // REG_DWORD
constexpr uint32_t kTypeMultiString = 7;   // REG_MULTI_SZ

struct StoredValue {
  std::u16string name;
  uint32_t type = 0;
  std::string bytes;
};

struct StoredKey {
  std::u16string foldedPath;  // below HKEY_LOCAL_MACHINE, ASCII letters lower-cased
  std::vector<StoredValue> values;
};

using KeyList = std::vector<StoredKey>;

char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

std::u16string Folded(std::u16string text) {
  for (char16_t& c : text) c = Fold(c);
  return text;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string TrimmedBlanks(const std::u16string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool StartsWithFolded(const std::u16string& text, size_t at, const std::u16string& lowerPrefix) {
  if (text.size() - at < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    if (Fold(text[at + i]) != lowerPrefix[i]) return false;
  }
  return true;
}

std::u16string UnitsFromLittleEndian(const std::string& bytes, size_t from) {
  std::u16string units;
  units.reserve((bytes.size() - from + 1) / 2);
  for (size_t i = from; i < bytes.size(); i += 2) {
    uint16_t low = static_cast<uint8_t>(bytes[i]);
    uint16_t high = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    units.push_back(static_cast<char16_t>(low | (high << 8)));
  }
  return units;
}

std::string LittleEndianBytes(const std::u16string& units) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Narrow text that may hold NUL bytes (REG_MULTI_SZ) to UTF-16, NULs kept.
std::u16string NarrowPiecesToUtf16(const std::string& narrow) {
  std::u16string units;
  size_t start = 0;
  for (;;) {
    size_t nul = narrow.find('\0', start);
    units += MultiByteToUtf16(kCodePageAnsi, narrow.substr(start, nul - start));
    if (nul == std::string::npos) return units;
    units.push_back(u'\0');
    start = nul + 1;
  }
}

// The file as UTF-16 text: UTF-16LE after its BOM, otherwise UTF-8 (with or without BOM) for the
// Unicode format, or the ANSI code page for REGEDIT4.
std::u16string DecodeFile(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xFE) {
    return UnitsFromLittleEndian(bytes, 2);
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    return MultiByteToUtf16(kCodePageUtf8, bytes.substr(3));
  }
  return MultiByteToUtf16(kCodePageAnsi, bytes);
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
      ++end;
    start = end + 1;
  }
  return lines;
}

// Reads a quoted text starting at text[at] == '"' with the escapes \\ and \"; any other backslash
// stays as written. `at` ends after the closing quote. False when the quote is not closed.
bool ReadQuoted(const std::u16string& text, size_t& at, std::u16string& value) {
  value.clear();
  for (size_t i = at + 1; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\\' && i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"')) {
      value.push_back(text[++i]);
    } else if (c == u'"') {
      at = i + 1;
      return true;
    } else {
      value.push_back(c);
    }
  }
  return false;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool ParseHexNumber(const std::u16string& text, uint32_t& number) {
  if (text.empty() || text.size() > 8) return false;
  number = 0;
  for (char16_t c : text) {
    int digit = HexDigit(c);
    if (digit < 0) return false;
    number = (number << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

// "41,00,42,00" (blanks allowed, a trailing comma tolerated) to bytes.
bool ParseHexBytes(const std::u16string& text, std::string& bytes) {
  bytes.clear();
  size_t at = 0;
  for (;;) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) return true;
    if (at + 1 >= text.size()) return false;
    int high = HexDigit(text[at]);
    int low = HexDigit(text[at + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>((high << 4) | low));
    at += 2;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) return true;
    if (text[at] != u',') return false;
    ++at;
  }
}

enum class DataKind { kValue, kDelete, kInvalid };

// Parses the text after "=": a quoted string, "-", dword:, hex: or hex(N):.
DataKind ParseData(const std::u16string& data, bool unicodeFile, StoredValue& value) {
  if (data == u"-") return DataKind::kDelete;
  if (!data.empty() && data[0] == u'"') {
    size_t at = 0;
    std::u16string text;
    if (!ReadQuoted(data, at, text)) return DataKind::kInvalid;
    value.type = kTypeString;
    text.push_back(u'\0');
    value.bytes = LittleEndianBytes(text);
    return DataKind::kValue;
  }
  if (StartsWithFolded(data, 0, u"dword:")) {
    uint32_t number = 0;
    if (!ParseHexNumber(TrimmedBlanks(data.substr(6)), number)) return DataKind::kInvalid;
    value.type = kTypeDword;
    value.bytes.clear();
    for (int i = 0; i < 4; ++i)
      value.bytes.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    return DataKind::kValue;
  }
  if (!StartsWithFolded(data, 0, u"hex")) return DataKind::kInvalid;
  size_t colon = data.find(u':');
  if (colon == std::u16string::npos) return DataKind::kInvalid;
  std::u16string typeText = data.substr(3, colon - 3);
  uint32_t type = kTypeBinary;
  if (!typeText.empty()) {
    if (typeText.size() < 3 || typeText.front() != u'(' || typeText.back() != u')' ||
        !ParseHexNumber(typeText.substr(1, typeText.size() - 2), type)) {
      return DataKind::kInvalid;
    }
  }
  if (!ParseHexBytes(data.substr(colon + 1), value.bytes)) return DataKind::kInvalid;
  value.type = type;
  // REGEDIT4 writes the text types as ANSI bytes; the registry holds them as UTF-16.
  if (!unicodeFile &&
      (type == kTypeString || type == kTypeExpandString || type == kTypeMultiString)) {
    value.bytes = LittleEndianBytes(NarrowPiecesToUtf16(value.bytes));
  }
  return DataKind::kValue;
}

StoredKey* FindKey(KeyList& keys, const std::u16string& foldedPath) {
  for (StoredKey& key : keys) {
    if (key.foldedPath == foldedPath) return &key;
  }
  return nullptr;
}

bool IsSameOrBelow(const std::u16string& path, const std::u16string& ancestor) {
  if (ancestor.empty()) return true;
  return path.compare(0, ancestor.size(), ancestor) == 0 &&
         (path.size() == ancestor.size() || path[ancestor.size()] == u'\\');
}

// "[HKEY_LOCAL_MACHINE\A\B]" -> "a\b"; false for keys of other roots.
bool MachineKeyPath(const std::u16string& name, std::u16string& foldedPath) {
  static const std::u16string kRoots[] = {u"hkey_local_machine", u"hklm"};
  std::u16string folded = Folded(name);
  for (const std::u16string& root : kRoots) {
    if (folded.compare(0, root.size(), root) != 0) continue;
    if (folded.size() == root.size()) {
      foldedPath.clear();
      return true;
    }
    if (folded[root.size()] == u'\\') {
      foldedPath = folded.substr(root.size() + 1);
      return true;
    }
  }
  return false;
}

void SetValue(StoredKey& key, StoredValue value) {
  std::u16string folded = Folded(value.name);
  for (StoredValue& existing : key.values) {
    if (Folded(existing.name) == folded) {
      existing.type = value.type;
      existing.bytes = std::move(value.bytes);
      return;
    }
  }
  key.values.push_back(std::move(value));
}

void DeleteValue(StoredKey& key, const std::u16string& name) {
  std::u16string folded = Folded(name);
  for (auto it = key.values.begin(); it != key.values.end(); ++it) {
    if (Folded(it->name) == folded) {
      key.values.erase(it);
      return;
    }
  }
}

void ParseValueLine(const std::u16string& line, bool unicodeFile, StoredKey& key) {
  StoredValue value;
  size_t at = 0;
  if (line[0] == u'@') {
    at = 1;
  } else if (!ReadQuoted(line, at, value.name)) {
    return;
  }
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == line.size() || line[at] != u'=') return;
  std::u16string data = TrimmedBlanks(line.substr(at + 1));
  switch (ParseData(data, unicodeFile, value)) {
    case DataKind::kValue:
      SetValue(key, std::move(value));
      break;
    case DataKind::kDelete:
      DeleteValue(key, value.name);
      break;
    case DataKind::kInvalid:
      break;
  }
}

// Parses the file; false when it cannot be read or lacks the header.
bool LoadRegistry(KeyList& keys) {
  std::string bytes;
  // Another account that could change it could point the agent at other client folders.
  if (!ReadBoundedFile(RegistryStandInPath(), kRegistryFileLimit, bytes,
                       FileTrust::kNoOtherWriterOnLinux)) {
    return false;
  }
  std::vector<std::u16string> lines = SplitLines(DecodeFile(bytes));
  size_t index = 0;
  while (index < lines.size() && TrimmedBlanks(lines[index]).empty()) ++index;
  if (index == lines.size()) return false;
  std::u16string header = TrimmedBlanks(lines[index++]);
  bool unicodeFile = header == u"Windows Registry Editor Version 5.00";
  if (!unicodeFile && header != u"REGEDIT4") return false;

  StoredKey* current = nullptr;
  while (index < lines.size()) {
    std::u16string line = TrimmedBlanks(lines[index++]);
    if (line.empty() || line[0] == u';') continue;
    if (line[0] == u'[') {
      current = nullptr;
      size_t close = line.rfind(u']');
      if (close == std::u16string::npos) continue;
      std::u16string name = line.substr(1, close - 1);
      bool deletion = !name.empty() && name[0] == u'-';
      std::u16string path;
      if (!MachineKeyPath(deletion ? name.substr(1) : name, path)) continue;
      if (deletion) {
        for (auto it = keys.begin(); it != keys.end();) {
          it = IsSameOrBelow(it->foldedPath, path) ? keys.erase(it) : it + 1;
        }
        continue;
      }
      current = FindKey(keys, path);
      if (current == nullptr) {
        keys.push_back(StoredKey{path, {}});
        current = &keys.back();
      }
      continue;
    }
    // Hex data continues on the next line after a trailing backslash.
    while (!line.empty() && line.back() == u'\\' && index < lines.size()) {
      line.pop_back();
      line = TrimmedBlanks(line + TrimmedBlanks(lines[index++]));
    }
    if (current != nullptr && (line[0] == u'"' || line[0] == u'@')) {
      ParseValueLine(line, unicodeFile, *current);
    }
  }
  return true;
}

// The key, or an empty key for a path that only leads to stored keys (as the registry's parent
// keys exist). False when the key does not exist.
bool OpenKey(const std::string& keyPath, StoredKey& key) {
  KeyList keys;
  if (!LoadRegistry(keys)) return false;
  std::u16string folded = Folded(MultiByteToUtf16(kCodePageAnsi, keyPath));
  if (const StoredKey* found = FindKey(keys, folded)) {
    key = *found;
    return true;
  }
  for (const StoredKey& stored : keys) {
    if (IsSameOrBelow(stored.foldedPath, folded)) {
      key = StoredKey{folded, {}};
      return true;
    }
  }
  return false;
}

std::u16string UpToFirstNul(std::u16string units) {
  size_t nul = units.find(u'\0');
  if (nul != std::u16string::npos) units.resize(nul);
  return units;
}

bool IsTextType(uint32_t type) {
  return type == kTypeString || type == kTypeExpandString || type == kTypeMultiString;
}

}  // namespace

RegistryStatus ReadRegistryValuesWide(const std::string& keyPath,
                                      std::vector<RegistryValue>& values) {
  StoredKey key;
  if (!OpenKey(keyPath, key)) return RegistryStatus::kOpenFailed;
  values.clear();
  for (const StoredValue& stored : key.values) {
    RegistryValue value;
    value.name = Utf16ToMultiByte(kCodePageAnsi, stored.name);
    value.data =
        Utf16ToMultiByte(kCodePageAnsi, UpToFirstNul(UnitsFromLittleEndian(stored.bytes, 0)));
    values.push_back(std::move(value));
  }
  return RegistryStatus::kOk;
}

RegistryStatus ReadRegistryValuesNarrow(const std::string& keyPath,
                                        std::vector<RegistryValue>& values) {
  StoredKey key;
  if (!OpenKey(keyPath, key)) return RegistryStatus::kOpenFailed;
  values.clear();
  for (const StoredValue& stored : key.values) {
    RegistryValue value;
    value.name = Utf16ToMultiByte(kCodePageAnsi, stored.name);
    if (IsTextType(stored.type)) {
      value.data =
          Utf16ToMultiByte(kCodePageAnsi, UpToFirstNul(UnitsFromLittleEndian(stored.bytes, 0)));
    } else {
      value.data = stored.bytes;
    }
    values.push_back(std::move(value));
  }
  return RegistryStatus::kOk;
}

std::string RegistryStandInPath() {
  const char* configured = std::getenv("QUILLMARK_REGISTRY");
  if (configured != nullptr && configured[0] != '\0') return configured;
  return ModuleDirectory() + "registry.reg";
}
