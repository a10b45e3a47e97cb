// Read-only access to values below HKEY_LOCAL_MACHINE (the 32-bit view on Windows; a `.reg` export
// file on Linux, see registry.cpp of the posix layer).
#pragma once

#include <string>
#include <vector>

enum class RegistryStatus {
  kOk,           // key opened and its information queried
  kOpenFailed,   // key missing or not readable
  kQueryFailed,  // key opened, but its information could not be queried
};

struct RegistryValue {
  std::string name;  // ANSI code page
  std::string data;  // ANSI code page text, see the two readers
};

// Every value of the key, in enumeration order, through the UTF-16 functions. Each value's data is
// read by its stored length and taken as UTF-16 text whatever its type (no expansion, a DWORD's
// four bytes are two UTF-16 units), cut at its first NUL unit and converted to the ANSI code page.
// Names and data are read whole, whatever their length.
RegistryStatus ReadRegistryValuesWide(const std::string& keyPath, std::vector<RegistryValue>& values);

// The same through the ANSI functions: string data arrives converted to the ANSI code page and is
// cut at its first NUL byte; other types give their stored bytes.
RegistryStatus ReadRegistryValuesNarrow(const std::string& keyPath,
                                        std::vector<RegistryValue>& values);
