// Read-only access to values below HKEY_LOCAL_MACHINE (the 32-bit view on Windows; on Linux a
// `.reg` export file, UTF-8 or UTF-16LE with BOM, named by the environment variable
// QUILLMARK_REGISTRY or else registry.reg beside the executable; see posix/registry.cpp).
// Key paths have no leading backslash and compare case-insensitively, as the registry does.
#pragma once

#include <string>
#include <vector>

enum class RegistryStatus {
  kOk,           // key opened and its information queried
  kOpenFailed,   // key missing or not readable
  kQueryFailed,  // key opened, but its information could not be queried (never on Linux)
};

struct RegistryValue {
  std::string name;  // ANSI code page
  std::string data;  // ANSI code page text, see the two readers
};

// Every value of the key, in enumeration order, through the UTF-16 functions. Each value's data is
// read by its stored length and taken as UTF-16LE text whatever its type (no expansion, a DWORD's
// four bytes are two UTF-16 units, an odd last byte is one unit whose high byte is 0), cut at its
// first NUL unit and converted to the ANSI code page. Names and data are read whole; a value whose
// data is larger than kRegistryValueLimit (platform/file_read.h) is left out and logged, and on
// Linux a `.reg` file larger than kRegistryFileLimit is not read (kOpenFailed). On kOk `values` is
// replaced; otherwise it is left unchanged.
RegistryStatus ReadRegistryValuesWide(const std::string& keyPath,
                                      std::vector<RegistryValue>& values);

// The same through the ANSI functions: data of the text types (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) arrives converted to the ANSI code page and is cut at its first NUL byte; other
// types give their stored bytes, all of them.
RegistryStatus ReadRegistryValuesNarrow(const std::string& keyPath,
                                        std::vector<RegistryValue>& values);

// The file that stands for HKEY_LOCAL_MACHINE (Linux: QUILLMARK_REGISTRY, else registry.reg beside
// the executable), or empty where the registry is the system's (Windows). It is read only when no
// account but the agent's own and root can change it (FileTrust::kNoOtherWriterOnLinux).
std::string RegistryStandInPath();
