#include "msi_plan.h"

#include <windows.h>

#include "setup_steps.h"

namespace setup {

namespace {

const wchar_t kNoChanges[] = L" Setup made no changes.";

// `full` or the highest folder above it that does not exist yet.
std::wstring TopmostMissingFolder(const std::wstring& full) {
  std::wstring top = full;
  for (std::wstring folder = full;;) {
    const size_t separator = folder.find_last_of(L'\\');
    if (separator == std::wstring::npos || separator < 3) break;
    folder = folder.substr(0, separator);
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    top = folder;
  }
  return top;
}

std::wstring Plan(const InstallRequest& request, InstallPlan& plan) {
  if (!request.setupProgramFolder.empty()) {
    return L"Quillmark is installed by its setup program in " + request.setupProgramFolder +
           L": uninstall it first (\"" + request.setupProgramFolder +
           L"\\uninstall.exe\" /S), then install this package.";
  }
  for (const std::wstring& installed : request.installedVersions) {
    if (CompareVersions(installed, request.version) > 0) {
      return L"Quillmark " + installed + L" is installed, newer than this package's " +
             request.version + L": uninstall it first to install an older version.";
    }
  }
  plan.folder = FullPath(request.folder);
  if (!request.previousFolder.empty() && !SamePath(request.previousFolder, plan.folder)) {
    return L"Quillmark is installed in " + FullPath(request.previousFolder) +
           L" and an upgrade stays there: to move it to " + plan.folder + L", uninstall it first.";
  }
  // A repair's or an upgrade's folder is the installation's (any other was refused above).
  if (request.repair || !request.previousFolder.empty()) plan.registered = plan.folder;
  const FolderCheck check = CheckInstallFolder(plan.folder, plan.registered);
  if (check.error != ERROR_SUCCESS) return FolderProblemText(check, plan.folder, L"INSTALLDIR=");
  if (check.kind == InstallFolderKind::kNew) plan.created = TopmostMissingFolder(plan.folder);

  const std::wstring settingsPath = plan.folder + L"\\" + kSettingsFileName;
  plan.firstInstall = GetFileAttributesW(settingsPath.c_str()) == INVALID_FILE_ATTRIBUTES;
  plan.settings = request.settings;
  SettingsSource source = SettingsSource::kMsiProperties;
  if (!request.settingsFile.empty()) {
    if (!request.settings.Empty()) {
      return L"Give the settings either in a file (SETTINGS=) or as properties, not both.";
    }
    const std::wstring file = InPackageFolder(request.settingsFile, request.packageFolder);
    std::wstring problem = ReadSettingsFile(file, L"SETTINGS=", plan.settings);
    if (!problem.empty()) return problem;
    source = SettingsSource::kFile;
  } else if (plan.settings.Empty() && !plan.registered.empty()) {
    // An upgrade or repair without settings keeps them; a repair goes on when they, or the whole
    // folder, are gone.
    plan.writeSettings = false;
    plan.settingsMissing = plan.firstInstall;
    return std::wstring();
  }
  plan.writeSettings = true;
  if (!plan.settings.caBundle.empty()) {
    plan.settings.caBundle = InPackageFolder(plan.settings.caBundle, request.packageFolder);
  }
  return CheckSettings(plan.settings, source);
}

}  // namespace

bool EncodeActionData(const std::vector<std::pair<std::wstring, std::wstring>>& fields,
                      std::wstring& data) {
  data.clear();
  for (const auto& field : fields) {
    if (field.second.find_first_of(L"\r\n") != std::wstring::npos) return false;
    data += field.first + L"=" + field.second + L"\n";
  }
  return true;
}

bool DecodeActionData(const std::wstring& data, std::map<std::wstring, std::wstring>& fields) {
  fields.clear();
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find(L'\n', start);
    if (end == std::wstring::npos) end = data.size();
    const std::wstring line = data.substr(start, end - start);
    const size_t equals = line.find(L'=');
    if (equals == std::wstring::npos || equals == 0) return false;
    fields[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  return true;
}

int CompareVersions(const std::wstring& a, const std::wstring& b) {
  size_t at = 0;
  size_t bt = 0;
  for (int field = 0; field < 4; ++field) {
    auto next = [](const std::wstring& text, size_t& position) {
      unsigned long value = 0;
      while (position < text.size() && text[position] >= L'0' && text[position] <= L'9') {
        value = value * 10 + (text[position++] - L'0');
        if (value > 0xFFFFFFFFul) value = 0xFFFFFFFFul;
      }
      if (position < text.size() && text[position] == L'.') ++position;
      return value;
    };
    const unsigned long x = next(a, at);
    const unsigned long y = next(b, bt);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::wstring PlanInstall(const InstallRequest& request, InstallPlan& plan) {
  plan = InstallPlan();
  const std::wstring problem = Plan(request, plan);
  return problem.empty() ? problem : problem + kNoChanges;
}

}  // namespace setup
