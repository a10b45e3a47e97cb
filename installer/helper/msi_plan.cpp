#include "msi_plan.h"

#include <windows.h>

#include "setup_steps.h"

namespace setup {

namespace {

const wchar_t kNoChanges[] = L" Setup made no changes.";

std::wstring FolderProblem(const std::wstring& folder) {
  const DWORD error = CheckInstallFolder(folder);
  switch (error) {
    case ERROR_SUCCESS:
      return std::wstring();
    case ERROR_DIR_NOT_EMPTY:
      return L"The folder " + folder +
             L" holds files that are not Quillmark's: choose a new or empty folder (INSTALLDIR=).";
    case ERROR_DIRECTORY:
      return folder + L" is a file, not a folder.";
    case ERROR_BAD_PATHNAME:
      return folder + L" is the root of a drive or a link: choose a folder of its own.";
    default:
      return L"Cannot examine the folder " + folder + L" (error " + std::to_wstring(error) + L").";
  }
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(FullPath(a).c_str(), -1, FullPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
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
  if (!request.previousFolder.empty() && !SameFolder(request.previousFolder, plan.folder)) {
    return L"Quillmark is installed in " + FullPath(request.previousFolder) +
           L" and an upgrade stays there: to move it to " + plan.folder + L", uninstall it first.";
  }
  std::wstring problem = FolderProblem(plan.folder);
  if (!problem.empty()) return problem;

  const std::wstring settingsPath = plan.folder + L"\\" + kSettingsFileName;
  plan.firstInstall = GetFileAttributesW(settingsPath.c_str()) == INVALID_FILE_ATTRIBUTES;
  plan.settings = request.settings;
  SettingsSource source = SettingsSource::kMsiProperties;
  if (!request.settingsFile.empty()) {
    if (!request.settings.Empty()) {
      return L"Give the settings either in a file (SETTINGS=) or as properties, not both.";
    }
    problem = ReadSettingsFile(request.settingsFile, L"SETTINGS=", plan.settings);
    if (!problem.empty()) return problem;
    source = SettingsSource::kFile;
  } else if (plan.settings.Empty() && !plan.firstInstall) {
    plan.writeSettings = false;  // an upgrade or repair without settings keeps them
    return std::wstring();
  }
  plan.writeSettings = true;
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
