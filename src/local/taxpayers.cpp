#include "local/taxpayers.h"

// GCC 12 reports false maybe-uninitialized warnings inside <regex> at -O1.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include "codec/text.h"
#include "platform/directory.h"
#include "platform/paths.h"

namespace {

const std::regex& TaxNumberPattern() {
  static const std::regex pattern("^[A-Z0-9]{15}$|^[A-Z0-9]{17}$|^[A-Z0-9]{18}$|^[A-Z0-9]{20}$",
                                  std::regex::ECMAScript);
  return pattern;
}

const std::regex& MachineNumberPattern() {
  static const std::regex pattern("[\\+-]?[0-9]+(\\.[0-9]+)?([eE][\\+-]?[0-9]+)?",
                                  std::regex::ECMAScript);
  return pattern;
}

}  // namespace

void ListSubdirectories(const std::string& folder, std::vector<std::string>& names) {
  std::vector<DirectoryEntry> entries;
  if (!ListDirectory(folder, entries)) return;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.isDirectory || entry.name == "." || entry.name == "..") continue;
    names.push_back(entry.name);
  }
}

Json::Value EnumerateTaxpayers(const std::string& clientDirectory) {
  // No registered client: "Bin" at the root of the drive is anybody's folder, never the client's.
  if (clientDirectory.empty()) return Json::Value();
  std::vector<std::string> folders;
  ListSubdirectories(clientDirectory + kPathSeparator + "Bin", folders);
  Json::Value taxpayers;  // null until the first entry
  for (const std::string& folder : folders) {
    if (folder.find('.') == std::string::npos) continue;
    std::vector<std::string> parts;
    SplitText(folder, ".", parts, true);
    if (parts.size() != 2) continue;
    if (!std::regex_match(parts[0], TaxNumberPattern()) ||
        !std::regex_match(parts[1], MachineNumberPattern())) {
      continue;
    }
    Json::Value taxpayer(Json::objectValue);
    taxpayer["cTaxNo"] = parts[0];
    taxpayer["iMachineNo"] = TextToInt(parts[1]);
    taxpayers.append(taxpayer);
  }
  return taxpayers;
}
