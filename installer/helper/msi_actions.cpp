// The custom actions of the MSI package (installer/quillmark.wxs), entry points of
// QuillmarkSetup.dll. Immediate actions read the properties, decide (msi_plan.h) and hand each
// deferred action its CustomActionData; the deferred ones run without impersonation, with the
// system's rights, and do the steps of setup_steps.h. Each step goes to the package's log and to
// log\setup-steps.log; a failure ends the installation with the reason (status 1603), never with a
// setting's value.
#include <windows.h>
// need the declarations of windows.h first
#include <msi.h>
#include <msiquery.h>

#include <map>

#include "msi_plan.h"
#include "setup_steps.h"

#define QM_MSI_ACTION extern "C" __declspec(dllexport) UINT __stdcall

namespace {

using setup::ErrorText;
using setup::StepLog;

const wchar_t kSetupProgramKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmark";
const wchar_t kStepLogName[] = L"setup-steps.log";

// A text of the installer's, read as its functions hand one out: first its size, then the text;
// "" when either fails. `read(buffer, &size)` is one such call.
template <typename Read>
std::wstring ReadSizedText(Read read) {
  wchar_t empty[1] = L"";
  DWORD size = 0;
  if (read(empty, &size) != ERROR_MORE_DATA) return std::wstring();
  std::wstring value(++size, L'\0');
  if (read(&value[0], &size) != ERROR_SUCCESS) return std::wstring();
  value.resize(size);
  return value;
}

std::wstring Property(MSIHANDLE install, const wchar_t* name) {
  return ReadSizedText(
      [&](wchar_t* buffer, DWORD* size) { return MsiGetPropertyW(install, name, buffer, size); });
}

void Report(MSIHANDLE install, INSTALLMESSAGE kind, const std::wstring& text) {
  MSIHANDLE record = MsiCreateRecord(0);
  if (record == 0) return;
  // The record's text is formatted: "[DEPLOY]" would name a property. Each bracket or brace stands
  // for itself escaped ("[\[]").
  std::wstring escaped;
  for (wchar_t c : text) {
    if (c == L'[' || c == L']' || c == L'{' || c == L'}') {
      escaped += std::wstring(L"[\\") + c + L"]";
    } else {
      escaped += c;
    }
  }
  MsiRecordSetStringW(record, 0, escaped.c_str());
  MsiProcessMessage(install, kind, record);
  MsiCloseHandle(record);
}

UINT Fail(MSIHANDLE install, const std::wstring& text) {
  Report(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR),
         L"Quillmark setup: " + text);
  return ERROR_INSTALL_FAILURE;
}

std::wstring ProductInfo(const std::wstring& productCode, const wchar_t* name) {
  return ReadSizedText([&](wchar_t* buffer, DWORD* size) {
    return MsiGetProductInfoW(productCode.c_str(), name, buffer, size);
  });
}

// The product codes of a property FindRelatedProducts filled ("{...};{...}").
std::vector<std::wstring> ProductCodes(const std::wstring& list) {
  std::vector<std::wstring> codes;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    if (end > start) codes.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return codes;
}

// Where the setup program installed Quillmark, from its Apps entry; empty when it did not.
std::wstring SetupProgramFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSetupProgramKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                    &key) != ERROR_SUCCESS) {
    return std::wstring();
  }
  std::wstring folder(MAX_PATH, L'\0');
  DWORD size = static_cast<DWORD>(folder.size() * sizeof(wchar_t));
  LSTATUS status =
      RegGetValueW(key, nullptr, L"InstallLocation", RRF_RT_REG_SZ, nullptr, &folder[0], &size);
  if (status == ERROR_MORE_DATA) {
    folder.resize(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(folder.size() * sizeof(wchar_t));
    status =
        RegGetValueW(key, nullptr, L"InstallLocation", RRF_RT_REG_SZ, nullptr, &folder[0], &size);
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::wstring();
  folder.resize(wcslen(folder.c_str()));
  return folder;
}

// True when another product of this package's UpgradeCode is installed: the version that replaces
// this one, installed before this one is removed.
bool AnotherVersionInstalled(MSIHANDLE install) {
  const std::wstring upgradeCode = Property(install, L"UpgradeCode");
  const std::wstring productCode = Property(install, L"ProductCode");
  wchar_t code[39];
  for (DWORD index = 0;
       MsiEnumRelatedProductsW(upgradeCode.c_str(), 0, index, code) == ERROR_SUCCESS; ++index) {
    if (CompareStringOrdinal(code, -1, productCode.c_str(), -1, TRUE) != CSTR_EQUAL) return true;
  }
  return false;
}

bool SetActionData(MSIHANDLE install, const wchar_t* action,
                   const std::vector<std::pair<std::wstring, std::wstring>>& fields) {
  std::wstring data;
  return setup::EncodeActionData(fields, data) &&
         MsiSetPropertyW(install, action, data.c_str()) == ERROR_SUCCESS;
}

// The CustomActionData of a deferred action; false when it is not as the immediate action wrote it.
bool ActionData(MSIHANDLE install, std::map<std::wstring, std::wstring>& fields) {
  return setup::DecodeActionData(Property(install, L"CustomActionData"), fields) &&
         !fields[L"FOLDER"].empty();
}

std::wstring StepLogPath(const std::wstring& folder) {
  return folder + L"\\" + setup::kLogFolderName + L"\\" + kStepLogName;
}

// Each step to the package's log and, once the log folder exists, to log\setup-steps.log.
StepLog DeferredLog(MSIHANDLE install, const std::wstring& folder) {
  return StepLog(StepLogPath(folder), [install](const std::wstring& line) {
    Report(install, INSTALLMESSAGE_INFO, line);
  });
}

// A file whose folder is gone is absent too.
bool DeleteIfPresent(const std::wstring& path) {
  return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
         GetLastError() == ERROR_PATH_NOT_FOUND;
}

// Where a relative SETTINGS or CA_BUNDLE is taken: the package's source folder, else the folder of
// the package being installed.
std::wstring PackageFolder(MSIHANDLE install) {
  std::wstring folder = Property(install, L"SourceDir");
  if (folder.empty()) {
    folder = Property(install, L"OriginalDatabase");
    const size_t separator = folder.find_last_of(L'\\');
    folder = separator == std::wstring::npos ? std::wstring() : folder.substr(0, separator);
  }
  return folder;
}

using Data = std::map<std::wstring, std::wstring>;

// Runs the step of a deferred action with its data, its folder and the log; the step returns ""
// or why it failed, which ends the installation.
template <typename Step>
UINT RunDeferred(MSIHANDLE install, Step step) {
  Data data;
  if (!ActionData(install, data)) return Fail(install, L"the action data is damaged.");
  const std::wstring folder = data[L"FOLDER"];
  const StepLog log = DeferredLog(install, folder);
  const std::wstring failure = step(data, folder, log);
  if (failure.empty()) return ERROR_SUCCESS;
  log.Append(L"failed: " + failure);
  return Fail(install, failure);
}

}  // namespace

// Before CostFinalize: an upgrade, repair or uninstall works in the folder the installation is in
// (its Apps entry's InstallLocation, from ARPINSTALLLOCATION), unless INSTALLDIR is given. The
// upgraded installation's folder is kept in QmPreviousFolder for QmMsiPrepare.
QM_MSI_ACTION QmMsiFindInstallDir(MSIHANDLE install) {
  std::wstring location;
  if (!Property(install, L"Installed").empty()) {
    location = ProductInfo(Property(install, L"ProductCode"), INSTALLPROPERTY_INSTALLLOCATION);
  } else {
    for (const std::wstring& code : ProductCodes(Property(install, L"OLDERFOUND"))) {
      location = ProductInfo(code, INSTALLPROPERTY_INSTALLLOCATION);
      if (!location.empty()) break;
    }
    MsiSetPropertyW(install, L"QmPreviousFolder", location.c_str());
  }
  if (!location.empty() && Property(install, L"INSTALLDIR").empty()) {
    MsiSetPropertyW(install, L"INSTALLDIR", location.c_str());
  }
  return ERROR_SUCCESS;
}

// After CostFinalize: checks everything an installation needs before anything changes, and hands
// the deferred actions their data. The setting properties are cleared once read: no log that
// lists properties holds the keys then, whatever it makes of MsiHiddenProperties.
QM_MSI_ACTION QmMsiPrepare(MSIHANDLE install) {
  const std::wstring folder = setup::FullPath(Property(install, L"INSTALLDIR"));
  if (CompareStringOrdinal(Property(install, L"REMOVE").c_str(), -1, L"ALL", -1, TRUE) ==
      CSTR_EQUAL) {
    // Removed by the upgrade to another version (UPGRADINGPRODUCTCODE; Wine's
    // RemoveExistingProducts does not set it, but the new version is installed by then): the
    // settings are that version's.
    const bool upgrading =
        !Property(install, L"UPGRADINGPRODUCTCODE").empty() || AnotherVersionInstalled(install);
    const std::wstring purge = Property(install, L"PURGE");
    const bool ok = SetActionData(install, L"QmMsiStopAgents", {{L"FOLDER", folder}}) &&
                    SetActionData(install, L"QmMsiRemove",
                                  {{L"FOLDER", folder},
                                   {L"UPGRADING", upgrading ? L"1" : L"0"},
                                   {L"PURGE", !purge.empty() && purge != L"0" ? L"1" : L"0"}});
    return ok ? ERROR_SUCCESS : Fail(install, L"cannot prepare the uninstall.");
  }

  setup::InstallRequest request;
  request.folder = folder;
  request.previousFolder = Property(install, L"QmPreviousFolder");
  request.repair = !Property(install, L"Installed").empty();
  request.packageFolder = PackageFolder(install);
  for (const auto& field : setup::DeploySettings::kFields) {
    request.settings.*field.second = Property(install, field.first);
  }
  request.settingsFile = Property(install, L"SETTINGS");
  request.setupProgramFolder = SetupProgramFolder();
  request.version = Property(install, L"ProductVersion");
  for (const wchar_t* found : {L"NEWERFOUND", L"OLDERFOUND"}) {
    for (const std::wstring& code : ProductCodes(Property(install, found))) {
      request.installedVersions.push_back(ProductInfo(code, INSTALLPROPERTY_VERSIONSTRING));
    }
  }
  MsiSetPropertyW(install, L"COLLECT_KEY", L"");
  MsiSetPropertyW(install, L"LOG_KEY", L"");

  setup::InstallPlan plan;
  const std::wstring problem = setup::PlanInstall(request, plan);
  if (!problem.empty()) return Fail(install, problem);

  std::vector<std::pair<std::wstring, std::wstring>> settings = {
      {L"FOLDER", plan.folder},
      {L"WRITE", plan.writeSettings ? L"1" : L"0"},
      {L"MISSING", plan.settingsMissing ? L"1" : L"0"}};
  if (plan.writeSettings) {
    for (auto& pair : plan.settings.Pairs()) settings.push_back(std::move(pair));
  }
  const bool ok =
      SetActionData(install, L"QmMsiProtectFolder",
                    {{L"FOLDER", plan.folder},
                     {L"REGISTERED", plan.registered},
                     {L"VERSION", request.version}}) &&
      SetActionData(install, L"QmMsiStopAgents", {{L"FOLDER", plan.folder}}) &&
      SetActionData(install, L"QmMsiFolderRollback",
                    {{L"FOLDER", plan.folder}, {L"CREATED", plan.created}}) &&
      SetActionData(install, L"QmMsiInstallRollback",
                    {{L"FOLDER", plan.folder}, {L"FIRST", plan.firstInstall ? L"1" : L"0"}}) &&
      SetActionData(install, L"QmMsiSettings", settings) &&
      SetActionData(install, L"QmMsiTask",
                    {{L"FOLDER", plan.folder}, {L"VERSION", request.version}});
  return ok ? ERROR_SUCCESS : Fail(install, L"cannot prepare the installation.");
}

// After the deferred actions are scheduled (their data is in the script): the settings leave the
// properties too.
QM_MSI_ACTION QmMsiForget(MSIHANDLE install) {
  MsiSetPropertyW(install, L"QmMsiSettings", L"");
  return ERROR_SUCCESS;
}

// The install folder and its log folder get their access lists before any file is written.
QM_MSI_ACTION QmMsiProtectFolder(MSIHANDLE install) {
  Data data;
  if (!ActionData(install, data)) return Fail(install, L"the action data is damaged.");
  const std::wstring& folder = data[L"FOLDER"];
  // The log folder may not exist before this step: its lines are written once it does.
  std::vector<std::wstring> lines;
  StepLog log(L"", [install, &lines](const std::wstring& line) {
    lines.push_back(line);
    Report(install, INSTALLMESSAGE_INFO, line);
  });
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t time[32];
  swprintf(time, 32, L"%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond);
  log.Append(L"MSI package of Quillmark " + data[L"VERSION"] + L", " + time + L": " + folder);
  setup::FolderCheck refusal;
  DWORD error =
      setup::ProtectInstallFolder(folder, data[L"REGISTERED"], log, nullptr, nullptr, &refusal);
  std::wstring failure;
  if (error != ERROR_SUCCESS) {
    failure =
        refusal.error != ERROR_SUCCESS
            ? setup::FolderProblemText(refusal, folder, L"INSTALLDIR=")
            : L"cannot give the folder " + folder + L" its access list " + ErrorText(error) + L".";
  } else if ((error = setup::ProtectLogFolder(folder, log)) != ERROR_SUCCESS) {
    failure =
        L"cannot give the folder " + folder + L"\\log its access list " + ErrorText(error) + L".";
  }
  if (!failure.empty()) log.Append(L"failed: " + failure);
  const StepLog file(StepLogPath(folder));
  for (const std::wstring& line : lines) file.Append(line);
  return failure.empty() ? ERROR_SUCCESS : Fail(install, failure);
}

// Before files are replaced or removed: the agents running from the folder, and only those.
QM_MSI_ACTION QmMsiStopAgents(MSIHANDLE install) {
  return RunDeferred(install, [](Data&, const std::wstring& folder, const StepLog& log) {
    const DWORD error = setup::StopAgents(folder, log);
    return error == ERROR_SUCCESS
               ? std::wstring()
               : L"the agent running from " + folder + L" did not end " + ErrorText(error) + L".";
  });
}

// Removes the folders the installation created when it fails at any step after QmMsiProtectFolder
// made them (Windows Installer takes them for folders that were there): a retry then finds no
// folder it would refuse.
QM_MSI_ACTION QmMsiFolderRollback(MSIHANDLE install) {
  return RunDeferred(install, [](Data& data, const std::wstring&, const StepLog& log) {
    if (!data[L"CREATED"].empty()) {
      setup::RemoveFolderTree(data[L"CREATED"]);
      log.Append(L"rolled back: " + data[L"CREATED"] + L" removed");
    }
    return std::wstring();
  });
}

// Undoes a first installation's settings and task when the installation fails after them; the
// folders it created go in QmMsiFolderRollback, which runs after this.
QM_MSI_ACTION QmMsiInstallRollback(MSIHANDLE install) {
  return RunDeferred(install, [](Data& data, const std::wstring& folder, const StepLog& log) {
    if (data[L"FIRST"] != L"1") return std::wstring();
    setup::DeleteTask(log);
    for (const wchar_t* name : {setup::kSettingsFileName, setup::kCaBundleFileName}) {
      const std::wstring path = folder + L"\\" + name;
      // Logged only when there was one to remove.
      if (DeleteFileW(path.c_str())) {
        log.Append(L"rolled back: " + path);
      }
    }
    return std::wstring();
  });
}

// quillmark.ini: written (with the CA bundle copied beside it) or kept.
QM_MSI_ACTION QmMsiSettings(MSIHANDLE install) {
  return RunDeferred(install, [](Data& data, const std::wstring& folder, const StepLog& log) {
    if (data[L"WRITE"] != L"1") {
      const std::wstring path = folder + L"\\" + setup::kSettingsFileName;
      if (data[L"MISSING"] == L"1") {
        // A repair repairs the rest; the settings need their values.
        log.Append(L"settings file missing, and no settings given: the agent cannot run until " +
                   path + L" is written (msiexec /i <package> SETTINGS=<file>)");
      } else {
        log.Append(L"settings file kept: " + path);
      }
      return std::wstring();
    }
    setup::DeploySettings settings;
    for (const auto& field : setup::DeploySettings::kFields) {
      settings.*field.second = data[field.first];
    }
    if (!settings.caBundle.empty()) {
      const std::wstring failure = setup::CaBundleCopyFailure(
          setup::CopyCaBundle(settings.caBundle, folder, log), settings.caBundle, folder);
      if (!failure.empty()) return failure;
      // Named relative to the program's folder, the agent's working directory.
      settings.caBundle = setup::kCaBundleFileName;
    } else {
      DeleteIfPresent(folder + L"\\" + setup::kCaBundleFileName);
    }
    const DWORD error = setup::WriteSettingsFile(folder, settings.Pairs(), log);
    return error == ERROR_SUCCESS ? std::wstring()
                                  : L"cannot write " + folder + L"\\" + setup::kSettingsFileName +
                                        L" " + ErrorText(error) + L".";
  });
}

// The scheduled task, as the setup program's default (SYSTEM).
QM_MSI_ACTION QmMsiTask(MSIHANDLE install) {
  return RunDeferred(install, [](Data& data, const std::wstring& folder, const StepLog& log) {
    const DWORD error = setup::RegisterTask(folder, setup::TaskKind::kSystem, log);
    if (error != ERROR_SUCCESS) {
      return std::wstring(L"cannot register the scheduled task ") + setup::kTaskName + L" " +
             ErrorText(error) + L".";
    }
    setup::ForgetFolderLeftByUninstall(folder);
    log.Append(L"installed: Quillmark " + data[L"VERSION"] + L" in " + folder);
    return std::wstring();
  });
}

// After the program's files are gone: the task and the settings (they hold the keys), and with
// PURGE=1 the log. An upgrade keeps all of them for the version that replaces this one.
QM_MSI_ACTION QmMsiRemove(MSIHANDLE install) {
  return RunDeferred(install, [](Data& data, const std::wstring& folder, const StepLog& log) {
    if (data[L"UPGRADING"] == L"1") {
      log.Append(L"upgrade: settings, task and log kept in " + folder);
      return std::wstring();
    }
    setup::DeleteTask(log);
    for (const wchar_t* name :
         {setup::kSettingsFileName, L"netcfg.ini", setup::kCaBundleFileName}) {
      if (!DeleteIfPresent(folder + L"\\" + name)) {
        return L"cannot remove " + folder + L"\\" + name + L" " + ErrorText(GetLastError()) + L".";
      }
    }
    log.Append(L"uninstalled: the program, its settings and its task from " + folder);
    if (data[L"PURGE"] == L"1") setup::RemoveFolderTree(folder + L"\\" + setup::kLogFolderName);
    setup::NoteFolderAfterRemoval(folder, log);
    RemoveDirectoryW(folder.c_str());
    return std::wstring();
  });
}
