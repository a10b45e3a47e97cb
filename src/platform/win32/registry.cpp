#include "platform/registry.h"

#include <windows.h>

#include <algorithm>

#include "diag/aprintf.h"
#include "platform/file_read.h"
#include "platform/win32/wide_text.h"

namespace {

// The agent is a 32-bit program by origin: its registrations live in the 32-bit view.
constexpr REGSAM kReadAccess = KEY_READ | KEY_WOW64_32KEY;

class KeyHandle {
 public:
  KeyHandle() = default;
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  ~KeyHandle() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The UTF-16 text a value's stored bytes spell: an odd last byte is a unit of its own, and the
// text ends at the first NUL unit or at the stored length, whichever comes first.
std::wstring DataAsWideText(const BYTE* data, DWORD size) {
  std::wstring text;
  for (DWORD i = 0; i < size; i += 2) {
    wchar_t unit = static_cast<wchar_t>(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0));
    if (unit == L'\0') break;
    text.push_back(unit);
  }
  return text;
}

bool IsTextType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Reads every value with `enumValue` (RegEnumValueW or RegEnumValueA). Buffers start at the sizes
// the key reported and grow when a value changed in between, so no name or data is ever cut. A
// value whose data is larger than kRegistryValueLimit is left out and logged.
template <typename Char, typename EnumValue, typename MakeValue>
std::vector<RegistryValue> ReadValues(const std::string& keyPath, HKEY key, DWORD count,
                                      DWORD maxNameChars, DWORD maxDataBytes, EnumValue enumValue,
                                      MakeValue makeValue) {
  std::vector<RegistryValue> values;
  std::basic_string<Char> name(static_cast<size_t>(maxNameChars) + 1, Char());
  std::vector<BYTE> data(std::min<size_t>(maxDataBytes, kRegistryValueLimit) + 2);
  for (DWORD index = 0; index < count; ++index) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      DWORD nameChars = static_cast<DWORD>(name.size());
      DWORD dataBytes = static_cast<DWORD>(data.size());
      DWORD type = REG_NONE;
      LONG status =
          enumValue(key, index, &name[0], &nameChars, nullptr, &type, data.data(), &dataBytes);
      if (status == ERROR_MORE_DATA && dataBytes > kRegistryValueLimit) {
        aprintf1("registry value not read, larger than %lu bytes: %s #%lu",
                 static_cast<unsigned long>(kRegistryValueLimit), keyPath.c_str(),
                 static_cast<unsigned long>(index));
        aprintf1("\n");
        break;
      }
      if (status == ERROR_MORE_DATA) {
        name.resize(name.size() * 2);
        data.resize(std::max<size_t>(data.size() * 2, static_cast<size_t>(dataBytes) + 2));
        continue;
      }
      if (status == ERROR_SUCCESS) {
        dataBytes = std::min<DWORD>(dataBytes, static_cast<DWORD>(data.size()));
        values.push_back(makeValue(name.data(), nameChars, type, data.data(), dataBytes));
      }
      break;  // a value that vanished or cannot be read is left out
    }
  }
  return values;
}

RegistryValue WideValue(const wchar_t* name, DWORD nameChars, DWORD, const BYTE* data, DWORD size) {
  RegistryValue value;
  value.name = WideToAnsi(name, nameChars);
  value.data = WideToAnsi(DataAsWideText(data, size));
  return value;
}

RegistryValue NarrowValue(const char* name, DWORD nameChars, DWORD type, const BYTE* data,
                          DWORD size) {
  RegistryValue value;
  value.name.assign(name, nameChars);
  const char* bytes = reinterpret_cast<const char*>(data);
  if (IsTextType(type)) {
    value.data.assign(bytes, std::find(bytes, bytes + size, '\0'));
  } else {
    value.data.assign(bytes, size);
  }
  return value;
}

}  // namespace

RegistryStatus ReadRegistryValuesWide(const std::string& keyPath,
                                      std::vector<RegistryValue>& values) {
  KeyHandle key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, AnsiToWide(keyPath).c_str(), 0, kReadAccess, key.out()) !=
      ERROR_SUCCESS) {
    return RegistryStatus::kOpenFailed;
  }
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                       &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS) {
    return RegistryStatus::kQueryFailed;
  }
  values =
      ReadValues<wchar_t>(keyPath, key.get(), count, maxName, maxData, RegEnumValueW, WideValue);
  return RegistryStatus::kOk;
}

RegistryStatus ReadRegistryValuesNarrow(const std::string& keyPath,
                                        std::vector<RegistryValue>& values) {
  KeyHandle key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, kReadAccess, key.out()) !=
      ERROR_SUCCESS) {
    return RegistryStatus::kOpenFailed;
  }
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                       &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS) {
    return RegistryStatus::kQueryFailed;
  }
  // An ANSI name takes up to two bytes per UTF-16 unit the key reports.
  values =
      ReadValues<char>(keyPath, key.get(), count, maxName * 2, maxData, RegEnumValueA, NarrowValue);
  return RegistryStatus::kOk;
}

std::string RegistryStandInPath() { return std::string(); }
