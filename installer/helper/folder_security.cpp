#include <windows.h>
// needs the declarations of windows.h first
#include <aclapi.h>

#include "security_descriptor.h"
#include "setup_steps.h"

namespace setup {

const wchar_t kInstallFolderSddl[] =
    L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
const wchar_t kLogFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
const wchar_t kSettingsFileSddl[] = L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)";
const wchar_t kSettingsFileName[] = L"quillmark.ini";
const wchar_t kCaBundleFileName[] = L"ca-bundle.pem";
const wchar_t kLogFolderName[] = L"log";

namespace {

// What a Quillmark installation holds (an uninstalled one keeps its log), and the new files setup
// writes before it moves them into place.
const wchar_t* const kInstallationEntries[] = {
    L"Quillmark.exe",     L"Quillmark.com",     L"uninstall.exe", L"uninstall.dat",
    L"quillmark.ini",     L"netcfg.ini",        L"ca-bundle.pem", L"log",
    L"quillmark.ini.new", L"ca-bundle.pem.new",
};

bool SameName(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

bool IsInstallationEntry(const std::wstring& name) {
  for (const wchar_t* entry : kInstallationEntries) {
    if (SameName(name, entry)) return true;
  }
  return false;
}

// "C:" or "\\server\share": the path of a volume, never a folder of its own.
bool IsVolumeRoot(const std::wstring& full) {
  if (full.size() == 2 && full[1] == L':') return true;
  if (full.rfind(L"\\\\", 0) != 0) return false;
  size_t separators = 0;
  for (size_t i = 2; i < full.size(); ++i) {
    if (full[i] == L'\\') ++separators;
  }
  return separators <= 1;
}

struct Entry {
  std::wstring name;
  bool isDirectory = false;
};

// The entries of `folder` without "." and "..". False when it cannot be listed.
bool ListEntries(const std::wstring& folder, std::vector<Entry>& entries) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

DWORD CreateParents(const std::wstring& full) {
  size_t start = 3;  // after "C:\"
  if (full.rfind(L"\\\\", 0) == 0) {
    // after "\\server\share\"
    start = full.find(L'\\', 2);
    start = start == std::wstring::npos ? full.size() : full.find(L'\\', start + 1);
    if (start == std::wstring::npos) return ERROR_SUCCESS;
    ++start;
  }
  for (size_t at = full.find(L'\\', start); at != std::wstring::npos;
       at = full.find(L'\\', at + 1)) {
    if (!CreateDirectoryW(full.substr(0, at).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return GetLastError();
    }
  }
  return ERROR_SUCCESS;
}

// The folder gets `sddl` from the moment it exists: created with it, or, when it exists already,
// given it (owner included, so an account that created the folder keeps no right to change it).
DWORD ApplyFolderDescriptor(const std::wstring& full, const wchar_t* sddl, const wchar_t* what,
                            const StepLog& log) {
  SecurityDescriptor descriptor(sddl);
  if (!descriptor.valid()) return GetLastError();
  DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = CreateParents(full);
    if (error != ERROR_SUCCESS) return error;
    SECURITY_ATTRIBUTES attributesToCreate = {sizeof(attributesToCreate), descriptor.get(), FALSE};
    if (!CreateDirectoryW(full.c_str(), &attributesToCreate)) return GetLastError();
    log.Append(std::wstring(what) + L" created with " + descriptor.Text() + L": " + full);
  } else {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return ERROR_BAD_PATHNAME;
    DWORD error = SetNamedSecurityInfoW(const_cast<LPWSTR>(full.c_str()), SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                            PROTECTED_DACL_SECURITY_INFORMATION,
                                        descriptor.owner(), nullptr, descriptor.dacl(), nullptr);
    if (error != ERROR_SUCCESS) return error;
    log.Append(std::wstring(what) + L" given " + descriptor.Text() + L": " + full);
  }
  log.Append(L"  reads back " + DescribeSecurity(full));
  return ERROR_SUCCESS;
}

// Drops the explicit entries of a file's access list: it then has only what its folder passes on.
// With `owner` the owner changes too.
DWORD InheritOnly(const std::wstring& path, PSID owner) {
  ACL empty;
  if (!InitializeAcl(&empty, sizeof(empty), ACL_REVISION)) return GetLastError();
  SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION;
  if (owner != nullptr) what |= OWNER_SECURITY_INFORMATION;
  return SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT, what, owner,
                               nullptr, &empty, nullptr);
}

}  // namespace

DWORD CheckInstallFolder(const std::wstring& folder) {
  const std::wstring full = FullPath(folder);
  if (IsVolumeRoot(full)) return ERROR_BAD_PATHNAME;
  DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return ERROR_BAD_PATHNAME;
  std::vector<Entry> entries;
  if (!ListEntries(full, entries)) return GetLastError();
  for (const Entry& entry : entries) {
    if (!IsInstallationEntry(entry.name)) return ERROR_DIR_NOT_EMPTY;
  }
  return ERROR_SUCCESS;
}

DWORD ProtectInstallFolder(const std::wstring& folder, const StepLog& log) {
  DWORD error = CheckInstallFolder(folder);
  if (error != ERROR_SUCCESS) return error;
  const std::wstring full = FullPath(folder);
  error = ApplyFolderDescriptor(full, kInstallFolderSddl, L"install folder", log);
  if (error != ERROR_SUCCESS) return error;

  // Files of an earlier installation, or planted before it: owned by Administrators from now on.
  SecurityDescriptor settings(kSettingsFileSddl);
  if (!settings.valid()) return GetLastError();
  std::vector<Entry> entries;
  if (!ListEntries(full, entries)) return GetLastError();
  for (const Entry& entry : entries) {
    if (entry.isDirectory) continue;
    const std::wstring path = full + L"\\" + entry.name;
    if (SameName(entry.name, kSettingsFileName)) {
      error = SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                        PROTECTED_DACL_SECURITY_INFORMATION,
                                    settings.owner(), nullptr, settings.dacl(), nullptr);
      if (error == ERROR_SUCCESS) log.Append(L"kept file given " + settings.Text() + L": " + path);
    } else {
      error = InheritOnly(path, settings.owner());
      if (error == ERROR_SUCCESS) log.Append(L"kept file given the folder's list: " + path);
    }
    if (error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

void RemoveFolderTree(const std::wstring& folder) {
  std::vector<Entry> entries;
  if (ListEntries(folder, entries)) {
    for (const Entry& entry : entries) {
      const std::wstring path = folder + L"\\" + entry.name;
      // A link to a folder is removed, never followed.
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (entry.isDirectory && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        RemoveFolderTree(path);
      } else if (entry.isDirectory) {
        RemoveDirectoryW(path.c_str());
      } else {
        DeleteFileW(path.c_str());
      }
    }
  }
  RemoveDirectoryW(folder.c_str());
}

DWORD ProtectLogFolder(const std::wstring& folder, const StepLog& log) {
  const std::wstring full = FullPath(folder) + L"\\" + kLogFolderName;
  DWORD error = ApplyFolderDescriptor(full, kLogFolderSddl, L"log folder", log);
  if (error != ERROR_SUCCESS) return error;
  // Log files of earlier runs lose any entry of their own (Windows passes the folder's list on
  // when it is set; this also removes what was added to a file by hand).
  std::vector<Entry> entries;
  if (!ListEntries(full, entries)) return GetLastError();
  for (const Entry& entry : entries) {
    if (entry.isDirectory) continue;
    error = InheritOnly(full + L"\\" + entry.name, nullptr);
    if (error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

}  // namespace setup
