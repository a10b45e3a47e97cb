// The setup program's installation as one transaction: the new programs, staged in the protected
// install folder, move into place, the settings are written, the event source and the Apps entry
// registered and the task last; when a step fails, every earlier one is undone in reverse, so the
// computer is left as it was, or as the previous installation left it.
#include <functional>

#include "file_handles.h"
#include "security_descriptor.h"
#include "settings_check.h"
#include "setup_steps.h"

namespace setup {

namespace {

const wchar_t kAppsEntryKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmark";
const wchar_t kEventSourceKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Quillmark";
const wchar_t kPublisher[] = L"Quillmark";
const wchar_t* const kPrograms[] = {L"Quillmark.exe", L"Quillmark.com", L"uninstall.exe",
                                    L"uninstall.dat"};

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A registry key's values as they were, to be put back.
struct SavedKey {
  struct Value {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
  };
  bool existed = false;
  std::vector<Value> values;
};

SavedKey SaveKey(const wchar_t* path, REGSAM view) {
  SavedKey saved;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    return saved;
  }
  saved.existed = true;
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD nameLength = 16384;
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
      break;
    }
    SavedKey::Value value{std::wstring(name, nameLength), type, std::vector<BYTE>(size)};
    nameLength = 16384;
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                      value.data.empty() ? nullptr : value.data.data(), &size) == ERROR_SUCCESS) {
      value.data.resize(size);
      saved.values.push_back(std::move(value));
    }
  }
  RegCloseKey(key);
  return saved;
}

void RestoreKey(const wchar_t* path, REGSAM view, const SavedKey& saved) {
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, view, 0);
  if (!saved.existed) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  for (const SavedKey::Value& value : saved.values) {
    RegSetValueExW(key, value.name.c_str(), 0, value.type,
                   value.data.empty() ? nullptr : value.data.data(),
                   static_cast<DWORD>(value.data.size()));
  }
  RegCloseKey(key);
}

class RegistryWriter {
 public:
  RegistryWriter(const wchar_t* path, REGSAM view) {
    error_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                             &key_, nullptr);
  }
  ~RegistryWriter() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryWriter(const RegistryWriter&) = delete;
  RegistryWriter& operator=(const RegistryWriter&) = delete;
  void Text(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
    if (error_ != ERROR_SUCCESS) return;
    error_ = RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  void Number(const wchar_t* name, DWORD value) {
    if (error_ != ERROR_SUCCESS) return;
    error_ = RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                            sizeof(value));
  }
  DWORD error() const { return error_; }

 private:
  HKEY key_ = nullptr;
  LONG error_ = ERROR_SUCCESS;
};

// The installed programs' size in KiB, as Apps & features shows it.
DWORD EstimatedSizeKb(const std::wstring& folder) {
  ULONGLONG bytes = 0;
  for (const wchar_t* name : kPrograms) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW((folder + L"\\" + name).c_str(), GetFileExInfoStandard, &data)) {
      bytes += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
  }
  return static_cast<DWORD>((bytes + 1023) / 1024);
}

// The steps done so far, each with its undoing.
class Journal {
 public:
  void Done(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
  void UndoAll() {
    for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) (*step)();
    undo_.clear();
  }

 private:
  std::vector<std::function<void()>> undo_;
};

// Moves `path` aside into the backup folder, to be put back on failure; nothing when it does not
// exist. False with the error when it cannot be moved.
bool MoveAside(const std::wstring& path, const std::wstring& backup, Journal& journal,
               const StepLog& log, DWORD& error) {
  if (!Exists(path)) return true;
  if (!MoveFileExW(path.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = GetLastError();
    return false;
  }
  journal.Done([path, backup, &log] {
    DeleteFileW(path.c_str());
    if (MoveFileExW(backup.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      log.Append(L"rolled back: " + path + L" as it was");
    }
  });
  return true;
}

// A new file put where nothing was: removed on failure.
void Created(const std::wstring& path, Journal& journal, const StepLog& log) {
  journal.Done([path, &log] {
    if (DeleteFileW(path.c_str())) log.Append(L"rolled back: " + path + L" removed");
  });
}

std::wstring InstallPrograms(const std::wstring& folder, Journal& journal, const StepLog& log) {
  const std::wstring staging = folder + L"\\" + kStagingFolderName;
  const std::wstring backup = folder + L"\\" + kBackupFolderName;
  for (size_t i = 0; i < sizeof(kPrograms) / sizeof(kPrograms[0]); ++i) {
    const wchar_t* name = kPrograms[i];
    const std::wstring target = folder + L"\\" + name;
    const std::wstring staged = staging + L"\\" + name;
    DWORD error = ERROR_SUCCESS;
    if (!MoveAside(target, backup + L"\\" + name, journal, log, error)) {
      return L"cannot replace " + target + L" " + ErrorText(error) + L".";
    }
    if (!MoveFileExW(staged.c_str(), target.c_str(), 0)) {
      return L"cannot write " + target + L" " + ErrorText(GetLastError()) + L".";
    }
    Created(target, journal, log);
    if (i == 1) log.Append(L"program written: " + folder + L"\\Quillmark.exe");
  }
  log.Append(L"uninstaller written: " + folder + L"\\uninstall.exe, " + folder +
             L"\\uninstall.dat");
  return std::wstring();
}

std::wstring InstallSettings(const SetupInstall& install, Journal& journal, const StepLog& log) {
  const std::wstring& folder = install.folder;
  const std::wstring backup = folder + L"\\" + kBackupFolderName;
  const std::wstring caCopy = folder + L"\\" + kCaBundleFileName;
  const std::wstring settingsFile = folder + L"\\" + kSettingsFileName;
  if (!install.writeSettings) {
    log.Append(L"settings file kept: " + settingsFile);
  } else {
    DeploySettings settings = install.settings;
    DWORD error = ERROR_SUCCESS;
    if (settings.caBundle.empty() || !SamePath(settings.caBundle, caCopy)) {
      if (!MoveAside(caCopy, backup + L"\\" + kCaBundleFileName, journal, log, error)) {
        return L"cannot replace " + caCopy + L" " + ErrorText(error) + L".";
      }
    }
    if (!settings.caBundle.empty()) {
      if (!Exists(caCopy)) {
        const std::wstring failure = CaBundleCopyFailure(
            CopyCaBundle(settings.caBundle, folder, log), settings.caBundle, folder);
        if (!failure.empty()) return failure;
        Created(caCopy, journal, log);
      }
      // Named relative to the program's folder, the agent's working directory.
      settings.caBundle = kCaBundleFileName;
    }
    if (!MoveAside(settingsFile, backup + L"\\" + kSettingsFileName, journal, log, error)) {
      return L"cannot replace " + settingsFile + L" " + ErrorText(error) + L".";
    }
    error = WriteSettingsFile(folder, settings.Pairs(), log);
    if (error != ERROR_SUCCESS) {
      return L"cannot write " + settingsFile + L" " + ErrorText(error) + L".";
    }
    Created(settingsFile, journal, log);
  }
  // An installation moved to another folder takes its address overrides along.
  const std::wstring networkConfig = folder + L"\\netcfg.ini";
  const std::wstring previous = install.previousFolder + L"\\netcfg.ini";
  if (!install.previousFolder.empty() && Exists(previous) && !Exists(networkConfig)) {
    if (!CopyFileW(previous.c_str(), networkConfig.c_str(), TRUE)) {
      return L"cannot copy " + previous + L" into " + folder + L" " + ErrorText(GetLastError()) +
             L".";
    }
    Created(networkConfig, journal, log);
    log.Append(L"netcfg.ini carried over from " + install.previousFolder);
  }
  return std::wstring();
}

std::wstring RegisterEntries(const SetupInstall& install, Journal& journal, const StepLog& log) {
  const std::wstring& folder = install.folder;
  const SavedKey eventSource = SaveKey(kEventSourceKey, 0);
  journal.Done([eventSource] { RestoreKey(kEventSourceKey, 0, eventSource); });
  {
    RegistryWriter key(kEventSourceKey, 0);
    key.Text(L"EventMessageFile", folder + L"\\Quillmark.exe", REG_EXPAND_SZ);
    key.Number(L"TypesSupported", 7);
    if (key.error() != ERROR_SUCCESS) {
      return L"cannot register the event source Quillmark " + ErrorText(key.error()) + L".";
    }
  }
  log.Append(L"event source registered: Quillmark");

  const REGSAM view = SetupEntryView();
  const SavedKey entry = SaveKey(kAppsEntryKey, view);
  journal.Done([entry, view] { RestoreKey(kAppsEntryKey, view, entry); });
  RegistryWriter key(kAppsEntryKey, view);
  key.Text(L"DisplayName", L"Quillmark");
  key.Text(L"DisplayVersion", install.version);
  key.Text(L"DisplayIcon", folder + L"\\Quillmark.exe");
  key.Text(L"Publisher", kPublisher);
  key.Text(L"InstallLocation", folder);
  // Both return when the uninstall is done, with its exit status.
  key.Text(L"UninstallString", L"\"" + folder + L"\\uninstall.exe\"");
  key.Text(L"QuietUninstallString", L"\"" + folder + L"\\uninstall.exe\" /S");
  key.Text(L"QuillmarkTask", install.task == TaskKind::kSystem ? L"system" : L"logon");
  key.Number(L"NoModify", 1);
  key.Number(L"NoRepair", 1);
  key.Number(L"EstimatedSize", EstimatedSizeKb(folder));
  if (key.error() != ERROR_SUCCESS) {
    return L"cannot write the uninstall entry " + ErrorText(key.error()) + L".";
  }
  log.Append(L"uninstall entry written: Quillmark " + install.version);
  return std::wstring();
}

// What the earlier installation in another folder leaves: its log only.
void RemovePreviousInstallation(const std::wstring& previous, const StepLog& log) {
  for (const wchar_t* name : {L"Quillmark.exe", L"Quillmark.com", L"quillmark.ini", L"netcfg.ini",
                              L"ca-bundle.pem", L"uninstall.exe", L"uninstall.dat"}) {
    DeleteFileW((previous + L"\\" + name).c_str());
  }
  RemoveDirectoryW(previous.c_str());
  log.Append(L"earlier installation removed: " + previous);
  NoteFolderAfterRemoval(previous, log);
}

// Out of the folders that are removed: NSIS works in the staging folder.
void LeaveFolder() {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length > 0 && length < MAX_PATH) SetCurrentDirectoryW(system);
}

}  // namespace

DWORD BeginInstall(const std::wstring& folder, const std::wstring& registered, const StepLog& log,
                   Handle& held, std::wstring& created, std::wstring& failure) {
  const std::wstring full = FullPath(folder);
  FolderCheck refusal;
  DWORD error = ProtectInstallFolder(full, registered, log, &held, &created, &refusal);
  if (error != ERROR_SUCCESS) {
    failure = refusal.error != ERROR_SUCCESS ? FolderProblemText(refusal, full, L"/D=")
                                             : L"cannot give the folder " + full +
                                                   L" its access list " + ErrorText(error) + L".";
  } else if ((error = ProtectLogFolder(full, log)) != ERROR_SUCCESS) {
    failure =
        L"cannot give the folder " + full + L"\\log its access list " + ErrorText(error) + L".";
  } else {
    SecurityDescriptor descriptor(kInstallFolderSddl);
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
    const std::wstring staging = full + L"\\" + kStagingFolderName;
    if (!descriptor.valid() || !CreateDirectoryW(staging.c_str(), &attributes)) {
      error = GetLastError();
      failure = L"cannot create " + staging + L" " + ErrorText(error) + L".";
    }
  }
  if (error != ERROR_SUCCESS) AbandonInstall(full, created, log, held);
  return error;
}

void AbandonInstall(const std::wstring& folder, const std::wstring& created, const StepLog& log,
                    Handle& held) {
  const std::wstring full = FullPath(folder);
  LeaveFolder();
  // Only in a folder setup took: in a refused one another account could make these names lead
  // anywhere, and nothing in them is setup's.
  if (held.valid()) {
    RemoveFolderTree(full + L"\\" + kStagingFolderName);
    RemoveFolderTree(full + L"\\" + kBackupFolderName);
  }
  held.reset();
  if (!created.empty()) {
    RemoveFolderTree(created);
    log.Append(L"rolled back: " + created + L" removed");
  }
}

DWORD CommitInstall(const SetupInstall& install, const StepLog& log, Handle& held,
                    std::wstring& failure) {
  SetupInstall full = install;
  full.folder = FullPath(install.folder);
  if (!full.previousFolder.empty() && SamePath(full.previousFolder, full.folder)) {
    full.previousFolder.clear();
  }
  Journal journal;
  SecurityDescriptor descriptor(kLogFolderSddl);
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  const std::wstring backup = full.folder + L"\\" + kBackupFolderName;
  DWORD error = ERROR_SUCCESS;
  if (!descriptor.valid() || !CreateDirectoryW(backup.c_str(), &attributes)) {
    error = GetLastError();
    failure = L"cannot create " + backup + L" " + ErrorText(error) + L".";
  }
  if (failure.empty()) failure = InstallPrograms(full.folder, journal, log);
  if (failure.empty()) failure = InstallSettings(full, journal, log);
  if (failure.empty()) failure = RegisterEntries(full, journal, log);
  if (failure.empty()) {
    error = RegisterTask(full.folder, full.task, log);
    if (error != ERROR_SUCCESS) {
      failure = std::wstring(L"cannot register the scheduled task ") + kTaskName + L" " +
                ErrorText(error) + L".";
    }
  }
  if (!failure.empty()) {
    log.Append(L"failed: " + failure);
    journal.UndoAll();
    AbandonInstall(full.folder, full.createdFolder, log, held);
    log.Append(L"rolled back: everything setup had changed");
    failure += L" Setup undid its changes.";
    return error != ERROR_SUCCESS ? error : ERROR_INSTALL_FAILURE;
  }
  LeaveFolder();
  RemoveFolderTree(full.folder + L"\\" + kStagingFolderName);
  RemoveFolderTree(backup);
  ForgetFolderLeftByUninstall(full.folder);
  if (!full.previousFolder.empty()) RemovePreviousInstallation(full.previousFolder, log);
  log.Append(L"installed: Quillmark " + full.version + L" in " + full.folder);
  return ERROR_SUCCESS;
}

}  // namespace setup
