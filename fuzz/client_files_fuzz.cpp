// Files and folder names of the local invoicing client and the agent's own INI file.
//
// Input: the first line is a folder name below the client's "Bin" folder (as "<taxNo>.<machine>"
// would be), the rest the agree.ini inside it. The same bytes are also read as the deployment
// settings file, through the profile reader.

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "local/deploy_settings.h"
#include "local/ini_file.h"
#include "local/taxpayers.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

// A name the file system accepts as one folder: no separator or NUL, not "." or "..", at most
// 255 bytes.
std::string FolderName(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.size() > 255) name.resize(255);
  if (name.empty() || name == "." || name == "..") name = "x";
  return name;
}

void ReadDeploySettingsFile(const std::string& folder, const uint8_t* data, size_t size) {
  const std::string path = folder + "quillmark.ini";
  WriteFuzzFile(path, data, size);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  SetModuleDirectoryForTesting(folder);
  DeploySettings settings;
  std::string error;
  if (!LoadDeploySettings(settings, error)) FUZZ_CHECK(!error.empty());
  SetModuleDirectoryForTesting(FuzzFolder());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string client = FuzzFolder() + "client";
  static const std::string settingsFolder = FuzzFolder() + "settings/";
  static const bool created =
      fs::create_directories(client + "/Bin") && fs::create_directories(settingsFolder);
  FUZZ_CHECK(created);

  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t lineEnd = input.find('\n');
  const std::string name = FolderName(input.substr(0, lineEnd));
  const size_t iniStart = lineEnd == std::string::npos ? size : lineEnd + 1;
  const std::string folder = client + "/Bin/" + name;
  std::error_code ignored;
  fs::create_directory(folder, ignored);
  const std::string iniPath = folder + "/agree.ini";
  WriteFuzzFile(iniPath, data + iniStart, size - iniStart);

  const Json::Value taxpayers = EnumerateTaxpayers(client);
  FUZZ_CHECK(taxpayers.isNull() || (taxpayers.isArray() && taxpayers.size() == 1));
  const size_t dot = name.find('.');
  const std::string taxNo = name.substr(0, dot);
  const std::string machine = dot == std::string::npos ? "" : name.substr(dot + 1);
  FUZZ_CHECK(!ReadKpAuth(client, taxNo, machine).empty());

  IniFile ini;
  ini.Load(iniPath);
  for (size_t maxLength : {size_t{0}, size_t{16}, size_t{255}}) {
    FUZZ_CHECK(ReadProfileString(iniPath, "CONTENT", "fp", "default  ", maxLength).size() <=
               maxLength);
  }

  ReadDeploySettingsFile(settingsFolder, data + iniStart, size - iniStart);
  fs::remove_all(folder, ignored);
  return 0;
}
