#include "platform/profile.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/file_read.h"

std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              size_t maxLength, FileTrust trust) {
  // The system reads whatever the path names, whatever its size: only a bounded regular file is
  // handed to it.
  std::string contents;
  if (!ReadBoundedFile(path, kIniFileLimit, contents, trust)) {
    std::string value = defaultValue;
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (value.size() > maxLength) value.resize(maxLength);
    return value;
  }
  // The function answers size - 1 when the value did not fit; grow until it does, or until the
  // value is longer than the caller wants anyway.
  std::vector<char> buffer(std::min<size_t>(maxLength, 1024) + 1);
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(),
                                            buffer.data(), size, path.c_str());
    if (length + 1 < size || length >= maxLength || size >= 0x40000000u) {
      return std::string(buffer.data(), std::min<size_t>(length, maxLength));
    }
    buffer.resize(buffer.size() * 2);
  }
}
