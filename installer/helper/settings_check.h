// The deployment settings as setup is given them (the setup program's parameters or settings file,
// the MSI package's properties or SETTINGS file) and the checks both installers apply before they
// change anything. The checks match what the agent accepts; no text here ever holds a value.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace setup {

struct DeploySettings {
  std::wstring collectKey;      // COLLECT_KEY
  std::wstring logKey;          // LOG_KEY
  std::wstring infoQueryAppId;  // INFOQRY_APPID
  std::wstring urlD;            // URL_D
  std::wstring urlYkp;          // URL_YKP
  std::wstring caBundle;        // CA_BUNDLE: the full path of the PEM file setup copies
  std::wstring localClientUrl;  // LOCAL_CLIENT_URL
  std::wstring proxy;           // PROXY

  // Each setting's NAME and member, in the order of quillmark.ini.
  static const std::pair<const wchar_t*, std::wstring DeploySettings::*> kFields[8];

  // NAME and value of each setting, in that order.
  std::vector<std::pair<std::wstring, std::wstring>> Pairs() const;
  bool Empty() const;
};

// Where the settings came from, which decides how a missing one is named.
enum class SettingsSource {
  kSetupParameters,  // /NAME=value of the setup program
  kMsiProperties,    // NAME=value of msiexec
  kFile,             // [DEPLOY] of a settings file
};

// The longest value either installer passes on: the setup program's strings hold 1023 characters
// with their end, and a longer value would reach quillmark.ini cut.
constexpr size_t kMaxSettingLength = 1022;

// The first problem of `settings`: its text ("The setting LOG_KEY is malformed: ..."), the setting
// it is about, and whether that one is missing (else malformed or too long). The text is empty
// when they are complete and well-formed. CA_BUNDLE must name an existing file by its full path
// (InPackageFolder resolves a relative one first).
struct SettingsProblem {
  std::wstring text;
  std::wstring name;
  bool missing = false;
};
SettingsProblem FindSettingsProblem(const DeploySettings& settings, SettingsSource source);

// FindSettingsProblem's text.
std::wstring CheckSettings(const DeploySettings& settings, SettingsSource source);

// C:\... or \\server\share\...
bool IsFullPath(const std::wstring& path);

// A name given without a drive or server ("deploy.ini", "certs\ca.pem") taken in `folder`, the
// package's own (the setup program's folder, the MSI package's source folder), so that a
// deployment tool can carry it beside the package; a full path, or a name that only lacks its
// drive ("C:x", "\x"), as it is.
std::wstring InPackageFolder(const std::wstring& path, const std::wstring& folder);

// Reads [DEPLOY] of a settings file (ANSI, or UTF-16 with a byte-order mark) into `settings`.
// Returns "" or why the file cannot be used; the values are checked by CheckSettings.
std::wstring ReadSettingsFile(const std::wstring& path, const wchar_t* parameterName,
                              DeploySettings& settings);

}  // namespace setup
