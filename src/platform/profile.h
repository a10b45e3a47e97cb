// Private-profile (INI) reads with the rules of the Windows function GetPrivateProfileStringA:
// section and key names compare case-insensitively, white space around names and values is
// trimmed, one pair of surrounding quotes is removed from a value, and the result is cut to
// `maxLength` bytes.
#pragma once

#include <string>

std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              size_t maxLength = 255);
