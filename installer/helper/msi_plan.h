// What the MSI package's custom actions do, decided from its properties before anything changes
// (msi_actions.cpp reads them), and the data the deferred actions receive.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "settings_check.h"

namespace setup {

// CustomActionData: one NAME=value line per field. False when a value holds a line break (the
// settings are checked before, so none does).
bool EncodeActionData(const std::vector<std::pair<std::wstring, std::wstring>>& fields,
                      std::wstring& data);
// False when a line is not NAME=value.
bool DecodeActionData(const std::wstring& data, std::map<std::wstring, std::wstring>& fields);

// -1, 0 or 1 as `a` is older than, the same as or newer than `b` ("5.0.0.5": up to four numbers;
// Windows Installer itself compares only the first three).
int CompareVersions(const std::wstring& a, const std::wstring& b);

struct InstallRequest {
  std::wstring folder;              // INSTALLDIR
  std::wstring previousFolder;      // the folder of the installation being upgraded
  bool repair = false;              // a repair or reinstall of this product (Installed)
  std::wstring packageFolder;       // where a relative SETTINGS or CA_BUNDLE is taken
  DeploySettings settings;          // the setting properties
  std::wstring settingsFile;        // SETTINGS
  std::wstring setupProgramFolder;  // where the setup program installed Quillmark, if it did
  std::wstring version;             // this package's ProductVersion
  std::vector<std::wstring> installedVersions;  // of the related products found installed
};

struct InstallPlan {
  std::wstring folder;           // full path, without a trailing backslash
  std::wstring registered;       // the installation's folder as the system records it, or empty
  bool writeSettings = false;    // false: the installed quillmark.ini stays
  bool firstInstall = false;     // there was no quillmark.ini: a rollback removes the one written
  bool settingsMissing = false;  // kept settings that are not there: the agent cannot run yet
  std::wstring created;        // the topmost folder the installation creates: a rollback removes it
  DeploySettings settings;       // to write (CA_BUNDLE: the file to copy)
};

// The plan for an installation, upgrade or repair, or why it must not go on: a message that names
// the setting or the folder, never a value, and ends with "Setup made no changes." The folder must
// be new, the registered installation (upgrade, repair) or one its uninstall left
// (CheckInstallFolder). Settings come from the SETTINGS file or the properties, never both; a
// relative SETTINGS or CA_BUNDLE is taken in the package's folder. Without any, the registered
// installation keeps its quillmark.ini (a repair goes on when it is gone, `settingsMissing`), and
// any other installation is refused.
std::wstring PlanInstall(const InstallRequest& request, InstallPlan& plan);

}  // namespace setup
