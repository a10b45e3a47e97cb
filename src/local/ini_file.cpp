#include "local/ini_file.h"

#include "platform/file_read.h"
#include "platform/paths.h"

namespace {

void ParseLine(const std::string& line, std::string& currentSection,
               std::map<std::string, IniFile::Section>& sections) {
  size_t open = line.find('[');
  if (open != std::string::npos) {
    size_t close = line.find(']', open + 1);
    if (close != std::string::npos) {
      currentSection = line.substr(open + 1, close - open - 1);
      if (!currentSection.empty()) sections[currentSection];
    }
  }
  size_t equals = line.find('=');
  if (equals == std::string::npos) return;
  std::string key = line.substr(0, equals);
  std::string value = line.substr(equals + 1);
  if (currentSection.empty() || key.empty() || value.empty()) return;
  sections[currentSection].emplace(key, value);  // the first value of a key stays
}

}  // namespace

bool IniFile::Load(const std::string& path, Message* reason) {
  std::string text;
  if (!ReadBoundedFile(path, kIniFileLimit, text, FileTrust::kAny, reason) || text.empty()) {
    return false;
  }
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));

  std::map<std::string, Section> parsed;
  std::string currentSection;
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    ParseLine(text.substr(lineStart, lineEnd - lineStart), currentSection, parsed);
    lineStart = lineEnd + 1;
  }
  for (auto& section : parsed) sections_.insert(std::move(section));  // held sections stay
  return true;
}

std::string AgreementFilePath(const std::string& clientDirectory, const std::string& taxNo,
                              const std::string& machineText) {
  return clientDirectory + kPathSeparator + "Bin" + kPathSeparator + taxNo + "." + machineText +
         kPathSeparator + "agree.ini";
}

std::string AgreedItems(const IniFile& agreement) {
  std::string agreed;
  auto content = agreement.sections().find("CONTENT");
  if (content != agreement.sections().end()) {
    for (const auto& item : content->second) {
      const std::string& value = item.second;
      if (value.substr(0, value.find('\r')) != "1") continue;
      if (!agreed.empty()) agreed += ",";
      agreed += item.first;
    }
  }
  return agreed.empty() ? "0" : agreed;
}

std::string ReadKpAuth(const std::string& clientDirectory, const std::string& taxNo,
                       const std::string& machineText) {
  IniFile ini;
  ini.Load(AgreementFilePath(clientDirectory, taxNo, machineText));
  return AgreedItems(ini);
}
