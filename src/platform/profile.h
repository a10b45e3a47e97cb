// Private-profile (INI) reads with the rules of the Windows function GetPrivateProfileStringA:
// section and key names compare case-insensitively, white space around names and values is
// trimmed, lines starting with ';' are comments, one pair of matching quotes (' or ") around the
// whole value is removed, and the result is cut to `maxLength` bytes. Only the first section of a
// name is searched, and its first line with the key counts. A missing file, section or key, or a
// key line without "=", gives `defaultValue` with its trailing blanks removed, and so does a file
// that is not a regular file, is larger than kIniFileLimit or fails `trust` (platform/files.h).
#pragma once

#include <string>

#include "platform/file_read.h"

std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              size_t maxLength = 255, FileTrust trust = FileTrust::kAny);
