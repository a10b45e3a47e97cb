// Which folder setup may install into, and its protection: checked, then opened and changed
// through handles (a link is never followed), every object given its owner and access list before
// anything is written into it or read from it.
#include <windows.h>

#include "file_handles.h"
#include "folder_trust.h"
#include "security_descriptor.h"
#include "setup_steps.h"

namespace setup {

const wchar_t kInstallFolderSddl[] =
    L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
const wchar_t kLogFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
const wchar_t kSettingsFileSddl[] = L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)";
const wchar_t kInstallFileSddl[] = L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)";
const wchar_t kLogFileSddl[] = L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)";
const wchar_t kSettingsFileName[] = L"quillmark.ini";
const wchar_t kCaBundleFileName[] = L"ca-bundle.pem";
const wchar_t kLogFolderName[] = L"log";
const wchar_t kStagingFolderName[] = L"setup-new";
const wchar_t kBackupFolderName[] = L"setup-old";

namespace {

// What a Quillmark installation holds (an uninstalled one keeps its log), the new files setup
// writes before it moves them into place, and the folders of an upgrade in progress.
const wchar_t* const kInstallationEntries[] = {
    L"Quillmark.exe",     L"Quillmark.com",     L"uninstall.exe", L"uninstall.dat",
    L"quillmark.ini",     L"netcfg.ini",        L"ca-bundle.pem", L"log",
    L"quillmark.ini.new", L"ca-bundle.pem.new", L"setup-new",     L"setup-old",
};

// The programs setup writes anew each time.
const wchar_t* const kProgramEntries[] = {L"Quillmark.exe", L"Quillmark.com", L"uninstall.exe",
                                          L"uninstall.dat"};

// What setup writes beside the settings and the CA copy before it replaces them: one that stands
// there now is of a setup that was interrupted (and may hold keys).
const wchar_t* const kReplacementEntries[] = {L"quillmark.ini.new", L"ca-bundle.pem.new"};

// What an uninstall leaves.
const wchar_t* const kLeftEntries[] = {L"log", L"setup-new", L"setup-old"};

constexpr DWORD kFolderAccess =
    READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE;
constexpr DWORD kFileAccess = READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES;

bool SameName(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

template <size_t N>
bool IsOneOf(const std::wstring& name, const wchar_t* const (&names)[N]) {
  for (const wchar_t* entry : names) {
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

std::wstring Parent(const std::wstring& full) {
  const size_t separator = full.find_last_of(L'\\');
  return separator == std::wstring::npos ? std::wstring() : full.substr(0, separator);
}

// A volume's root is opened with its backslash ("C:" names the current folder of the drive).
std::wstring OpenablePath(const std::wstring& full) {
  return IsVolumeRoot(full) ? full + L"\\" : full;
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

FolderCheck Refused(DWORD error, const std::wstring& detail = std::wstring()) {
  FolderCheck check;
  check.error = error;
  check.detail = detail;
  return check;
}

// Every folder above `full` that exists: none a link (but the volume), none that another account
// could move aside with what it holds.
FolderCheck CheckFoldersAbove(const std::wstring& full) {
  for (std::wstring above = Parent(full); !above.empty(); above = Parent(above)) {
    Handle folder = OpenObject(OpenablePath(above), READ_CONTROL | FILE_READ_ATTRIBUTES);
    if (!folder.valid()) {
      const DWORD error = GetLastError();
      if (IsMissing(error)) continue;  // setup creates it
      return Refused(error);
    }
    ObjectFacts facts;
    if (!ReadFacts(folder.get(), facts)) return Refused(GetLastError());
    if (!facts.directory) return Refused(ERROR_DIRECTORY, above + L" is a file");
    if (facts.link && !IsVolumeRoot(above)) return Refused(ERROR_BAD_PATHNAME, above);
    const std::wstring problem = WhoElseMayChange(folder.get(), FolderUse::kAbove);
    if (!problem.empty()) return Refused(ERROR_INVALID_OWNER, above + L": " + problem);
    if (IsVolumeRoot(above)) break;
  }
  return FolderCheck();
}

// Creates the missing folders down to `full`, each with the install folder's list from its first
// moment. `created` receives the topmost one created. A folder that appears meanwhile is not taken.
DWORD CreateFolders(const std::wstring& full, const StepLog& log, std::wstring& created) {
  std::vector<std::wstring> missing;
  for (std::wstring folder = full; !folder.empty() && !IsVolumeRoot(folder);
       folder = Parent(folder)) {
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    missing.push_back(folder);
  }
  SecurityDescriptor descriptor(kInstallFolderSddl);
  if (!descriptor.valid()) return GetLastError();
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (!CreateDirectoryW(folder->c_str(), &attributes)) return GetLastError();
    if (created.empty()) created = *folder;
    log.Append(std::wstring(*folder == full ? L"install folder" : L"folder above it") +
               L" created with " + descriptor.Text() + L": " + *folder);
  }
  return ERROR_SUCCESS;
}

// A file kept in the installation, opened as itself and given `sddl` through its handle; one that
// is a link or has another name elsewhere (a hard link) is not taken over.
DWORD KeepFile(const std::wstring& path, const wchar_t* sddl, const StepLog& log) {
  Handle file = OpenObject(path, kFileAccess);
  if (!file.valid()) return GetLastError();
  ObjectFacts facts;
  if (!ReadFacts(file.get(), facts)) return GetLastError();
  if (facts.directory || facts.link || facts.names != 1) {
    log.Append(L"not taken over: a link or a file with another name elsewhere: " + path);
    return ERROR_BAD_FILE_TYPE;
  }
  const DWORD error = GiveDescriptor(file.get(), sddl);
  if (error == ERROR_SUCCESS) {
    log.Append(L"kept file given " + SecurityDescriptor(sddl).Text() + L": " + path);
  }
  return error;
}

// Opens the existing folder `full` as itself and gives it `sddl` through the handle.
DWORD ProtectExistingFolder(const std::wstring& full, const wchar_t* sddl, const wchar_t* what,
                            const StepLog& log, Handle& folder) {
  folder = OpenObject(full, kFolderAccess);
  if (!folder.valid()) return GetLastError();
  ObjectFacts facts;
  if (!ReadFacts(folder.get(), facts)) return GetLastError();
  if (!facts.directory) return ERROR_DIRECTORY;
  if (facts.link) return ERROR_BAD_PATHNAME;
  const DWORD error = GiveDescriptor(folder.get(), sddl);
  if (error != ERROR_SUCCESS) return error;
  log.Append(std::wstring(what) + L" given " + SecurityDescriptor(sddl).Text() + L": " + full);
  return ERROR_SUCCESS;
}

}  // namespace

FolderCheck CheckInstallFolder(const std::wstring& folder, const std::wstring& registered) {
  const std::wstring full = FullPath(folder);
  if (IsVolumeRoot(full)) return Refused(ERROR_BAD_PATHNAME);
  FolderCheck check = CheckFoldersAbove(full);
  if (check.error != ERROR_SUCCESS) return check;
  Handle handle = OpenObject(full, READ_CONTROL | FILE_LIST_DIRECTORY | SYNCHRONIZE);
  if (!handle.valid()) {
    const DWORD error = GetLastError();
    return IsMissing(error) ? check : Refused(error);
  }
  ObjectFacts facts;
  if (!ReadFacts(handle.get(), facts)) return Refused(GetLastError());
  if (!facts.directory) return Refused(ERROR_DIRECTORY);
  if (facts.link) return Refused(ERROR_BAD_PATHNAME);
  std::vector<FolderEntry> entries;
  if (!ListFolder(handle.get(), entries)) return Refused(GetLastError());
  bool onlyLeft = true;
  for (const FolderEntry& entry : entries) {
    if (!IsOneOf(entry.name, kInstallationEntries)) return Refused(ERROR_DIR_NOT_EMPTY);
    onlyLeft = onlyLeft && IsOneOf(entry.name, kLeftEntries);
  }
  if (SamePath(full, registered)) {
    check.kind = InstallFolderKind::kRegistered;
  } else if (onlyLeft && IsFolderLeftByUninstall(full)) {
    check.kind = InstallFolderKind::kLeftByUninstall;
  } else {
    return Refused(ERROR_ALREADY_EXISTS);
  }
  const std::wstring problem = WhoElseMayChange(handle.get(), FolderUse::kInstallation);
  if (!problem.empty()) return Refused(ERROR_INVALID_OWNER, full + L": " + problem);
  return check;
}

std::wstring FolderProblemText(const FolderCheck& check, const std::wstring& folder,
                               const wchar_t* parameter) {
  const std::wstring full = FullPath(folder);
  switch (check.error) {
    case ERROR_SUCCESS:
      return std::wstring();
    case ERROR_DIR_NOT_EMPTY:
      return L"The folder " + full + L" holds files that are not Quillmark's: choose a new or " +
             L"empty folder (" + parameter + L").";
    case ERROR_DIRECTORY:
      return (check.detail.empty() ? full + L" is a file" : check.detail) + L", not a folder.";
    case ERROR_BAD_PATHNAME:
      return (check.detail.empty() ? full : check.detail) +
             L" is the root of a drive or a link: choose a folder of its own (" + parameter + L").";
    case ERROR_ALREADY_EXISTS:
      return L"The folder " + full +
             L" exists already, and it is neither the installation registered on this computer "
             L"nor one its uninstall left: setup takes only a folder it creates, since whoever "
             L"made this one could change what the agent runs and reads. Remove it, or choose a "
             L"folder that does not exist yet (" +
             parameter + L").";
    case ERROR_INVALID_OWNER:
      return L"The folder " + full + L" cannot be protected: " + check.detail +
             L". Choose a folder that only administrators can change, such as the default (" +
             parameter + L").";
    default:
      return L"Cannot examine the folder " + full + L" (error " + std::to_wstring(check.error) +
             L").";
  }
}

DWORD ProtectInstallFolder(const std::wstring& folder, const std::wstring& registered,
                           const StepLog& log, Handle* held, std::wstring* created,
                           FolderCheck* refusal) {
  const FolderCheck check = CheckInstallFolder(folder, registered);
  if (check.error != ERROR_SUCCESS) {
    log.Append(L"refused: " + FolderProblemText(check, folder, L"the folder"));
    if (refusal != nullptr) *refusal = check;
    return check.error;
  }
  const std::wstring full = FullPath(folder);
  Handle handle;
  if (check.kind == InstallFolderKind::kNew) {
    std::wstring top;
    DWORD error = CreateFolders(full, log, top);
    if (created != nullptr) *created = top;
    if (error != ERROR_SUCCESS) return error;
    handle = OpenObject(full, kFolderAccess);
    if (!handle.valid()) return GetLastError();
  } else {
    // Judged again on the handle that is changed: the folder checked may have been replaced.
    DWORD error = ProtectExistingFolder(full, kInstallFolderSddl, L"install folder", log, handle);
    if (error != ERROR_SUCCESS) return error;
    const std::wstring problem = WhoElseMayChange(handle.get(), FolderUse::kInstallation);
    if (!problem.empty()) {
      log.Append(L"refused: " + full + L": " + problem);
      if (refusal != nullptr) *refusal = Refused(ERROR_INVALID_OWNER, full + L": " + problem);
      return ERROR_INVALID_OWNER;
    }
    std::vector<FolderEntry> entries;
    if (!ListFolder(handle.get(), entries)) return GetLastError();
    for (const FolderEntry& entry : entries) {
      const std::wstring path = full + L"\\" + entry.name;
      if (SameName(entry.name, kStagingFolderName) || SameName(entry.name, kBackupFolderName)) {
        RemoveFolderTree(path);  // of a setup that was interrupted
        log.Append(L"removed what an interrupted setup left: " + path);
        continue;
      }
      if (!entry.directory && IsOneOf(entry.name, kReplacementEntries)) {
        if (!DeleteFileW(path.c_str())) return GetLastError();
        log.Append(L"removed what an interrupted setup left: " + path);
        continue;
      }
      // The log folder: ProtectLogFolder. The programs are replaced, never kept.
      if (entry.directory || IsOneOf(entry.name, kProgramEntries)) continue;
      error = KeepFile(
          path, SameName(entry.name, kSettingsFileName) ? kSettingsFileSddl : kInstallFileSddl,
          log);
      if (error != ERROR_SUCCESS) return error;
    }
  }
  log.Append(L"  reads back " + DescribeHandleSecurity(handle.get()));
  if (held != nullptr) *held = std::move(handle);
  return ERROR_SUCCESS;
}

DWORD ProtectLogFolder(const std::wstring& folder, const StepLog& log) {
  const std::wstring full = FullPath(folder) + L"\\" + kLogFolderName;
  Handle handle;
  if (GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError())) {
    SecurityDescriptor descriptor(kLogFolderSddl);
    if (!descriptor.valid()) return GetLastError();
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
    if (!CreateDirectoryW(full.c_str(), &attributes)) return GetLastError();
    log.Append(L"log folder created with " + descriptor.Text() + L": " + full);
    handle = OpenObject(full, kFolderAccess);
    if (!handle.valid()) return GetLastError();
  } else {
    DWORD error = ProtectExistingFolder(full, kLogFolderSddl, L"log folder", log, handle);
    if (error != ERROR_SUCCESS) return error;
    // Files of earlier runs: owned by Administrators, the folder's entries only.
    std::vector<FolderEntry> entries;
    if (!ListFolder(handle.get(), entries)) return GetLastError();
    for (const FolderEntry& entry : entries) {
      if (entry.directory) continue;
      error = KeepFile(full + L"\\" + entry.name, kLogFileSddl, log);
      if (error != ERROR_SUCCESS) return error;
    }
  }
  log.Append(L"  reads back " + DescribeHandleSecurity(handle.get()));
  return ERROR_SUCCESS;
}

void RemoveFolderTree(const std::wstring& folder) {
  Handle handle = OpenObject(folder, FILE_LIST_DIRECTORY | SYNCHRONIZE);
  ObjectFacts facts;
  std::vector<FolderEntry> entries;
  if (handle.valid() && ReadFacts(handle.get(), facts) && facts.directory && !facts.link &&
      ListFolder(handle.get(), entries)) {
    handle.reset();
    for (const FolderEntry& entry : entries) {
      const std::wstring path = folder + L"\\" + entry.name;
      // A link to a folder is removed, never followed.
      if (entry.directory && !entry.link) {
        RemoveFolderTree(path);
      } else if (entry.directory) {
        RemoveDirectoryW(path.c_str());
      } else {
        DeleteFileW(path.c_str());
      }
    }
  }
  handle.reset();
  RemoveDirectoryW(folder.c_str());
}

}  // namespace setup
