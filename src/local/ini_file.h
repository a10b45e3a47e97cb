// The invoicing client's INI files (agree.ini): sections and keys kept exactly as written.
#pragma once

#include <map>
#include <string>

#include "lang/message.h"

class IniFile {
 public:
  using Section = std::map<std::string, std::string>;

  // True when the file was read and was not empty. A file that is not a regular file or is larger
  // than kIniFileLimit (platform/file_read.h) is not read; why goes to `reason` when given (empty
  // for an empty file), else to the log as ReadBoundedFile does.
  bool Load(const std::string& path, Message* reason = nullptr);

  const std::map<std::string, Section>& sections() const { return sections_; }

 private:
  std::map<std::string, Section> sections_;
};

// The taxpayer's agree.ini: <client>\Bin\<taxNo>.<machine>\agree.ini.
std::string AgreementFilePath(const std::string& clientDirectory, const std::string& taxNo,
                              const std::string& machineText);

// Comma-joined keys of [CONTENT] whose value is "1" (in key order), or "0".
std::string AgreedItems(const IniFile& agreement);

// AgreedItems of the taxpayer's agree.ini, read once.
std::string ReadKpAuth(const std::string& clientDirectory, const std::string& taxNo,
                       const std::string& machineText);
