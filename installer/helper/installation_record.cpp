// What the system records about a Quillmark installation beyond the installers' own entries: the
// folders uninstalls left behind with their logs (HKLM, which only administrators can write), which
// a later installation may take again, and the registry view of the setup program's Apps entry.
#include "setup_steps.h"

namespace setup {

namespace {

// One value for each folder an uninstall left, named by its full path.
const wchar_t kLeftFoldersKey[] = L"SOFTWARE\\Quillmark\\UninstalledFolders";
const wchar_t kRecordKey[] = L"SOFTWARE\\Quillmark";

}  // namespace

REGSAM SetupEntryView() {
  BOOL wow64 = FALSE;
  // 32-bit Windows has one view; asking it for another may fail.
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? KEY_WOW64_64KEY : 0;
}

bool IsFolderLeftByUninstall(const std::wstring& folder) {
  HKEY key = nullptr;
  if (folder.empty() ||
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLeftFoldersKey, 0, KEY_QUERY_VALUE, &key) !=
          ERROR_SUCCESS) {
    return false;
  }
  // Value names compare without regard to case, as folder names do.
  const bool recorded =
      RegQueryValueExW(key, FullPath(folder).c_str(), nullptr, nullptr, nullptr, nullptr) ==
      ERROR_SUCCESS;
  RegCloseKey(key);
  return recorded;
}

void RecordFolderLeftByUninstall(const std::wstring& folder, const StepLog& log) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLeftFoldersKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const std::wstring full = FullPath(folder);
  if (RegSetValueExW(key, full.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L""),
                     sizeof(wchar_t)) == ERROR_SUCCESS) {
    log.Append(L"folder left with its log, recorded for a later installation: " + full);
  }
  RegCloseKey(key);
}

void ForgetFolderLeftByUninstall(const std::wstring& folder) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLeftFoldersKey, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return;
  }
  RegDeleteValueW(key, FullPath(folder).c_str());
  DWORD values = 0;
  const bool empty = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      &values, nullptr, nullptr, nullptr, nullptr) ==
                         ERROR_SUCCESS &&
                     values == 0;
  RegCloseKey(key);
  // Nothing of Quillmark's stays in the registry once no folder is recorded.
  if (empty) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kLeftFoldersKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRecordKey);
  }
}

void NoteFolderAfterRemoval(const std::wstring& folder, const StepLog& log) {
  if (GetFileAttributesW((folder + L"\\" + kLogFolderName).c_str()) != INVALID_FILE_ATTRIBUTES) {
    RecordFolderLeftByUninstall(folder, log);
  } else {
    ForgetFolderLeftByUninstall(folder);
  }
}

}  // namespace setup
