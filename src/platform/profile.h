// Private-profile (INI) files: quillmark.ini and netcfg.ini. A file is read once, through the
// handle it was judged on (platform/file_read.h), and looked up in memory with the rules of the
// Windows function GetPrivateProfileStringA: section and key names compare case-insensitively,
// white space around names and values is trimmed, lines starting with ';' are comments, one pair
// of matching quotes (' or ") around the whole value is removed, and the result is cut to
// `maxLength` bytes. Only the first section of a name is searched, and its first line with the key
// counts. A missing file, section or key, or a key line without "=", gives `defaultValue` with its
// trailing blanks removed.
#pragma once

#include <string>

#include "platform/file_read.h"

// The text of a profile file's bytes in the ANSI code page, as Windows takes them: a byte-order
// mark tells UTF-8 or UTF-16 (little or big endian) text, which is converted; anything else stands
// as it is. False, with `reason` set, for bytes that are no such text: NUL bytes, as UTF-16 or
// UTF-32 without a byte-order mark has, which the system would read as nothing but missing keys.
bool DecodeProfileText(const std::string& bytes, std::string& text, Message& reason);

// Reads the file `path` (at most kIniFileLimit bytes, judged by `trust`) and decodes it. False
// when it cannot be read or decoded, with the reason in `reason` when given, else logged as
// ReadBoundedFile does.
bool LoadProfileText(const std::string& path, FileTrust trust, std::string& text,
                     Message* reason = nullptr);

// The value of `key` in `section` of a profile's text, or `defaultValue` (see above).
std::string ProfileString(const std::string& text, const std::string& section,
                          const std::string& key, const std::string& defaultValue,
                          size_t maxLength = 255);

// True when `section` has a line with `key` and "=" (the value may be empty).
bool HasProfileValue(const std::string& text, const std::string& section, const std::string& key);

// One key of one file: LoadProfileText, then ProfileString (`defaultValue` when the file cannot be
// read).
std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              size_t maxLength = 255, FileTrust trust = FileTrust::kAny);
