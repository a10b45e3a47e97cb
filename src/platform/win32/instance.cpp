#include "platform/instance.h"

#include <windows.h>
// sddl.h and aclapi.h need the declarations of windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include <shlobj.h>

#include "platform/win32/file_access.h"
#include "platform/win32/wide_text.h"

namespace {

// Owned by Administrators, protected DACL with one entry: Everyone may synchronise and read the
// permissions (0x00120000), all that waiting on the mutex and checking its owner needs. Only the
// owner, through its implicit rights, may change them; never a null DACL.
constexpr wchar_t kGuardSecurity[] = L"O:BAD:P(A;;0x00120000;;;WD)";
// The same without the owner, for a token that may not name Administrators as owner (the
// policy's default owner then applies).
constexpr wchar_t kGuardSecurityDefaultOwner[] = L"D:P(A;;0x00120000;;;WD)";
constexpr DWORD kGuardAccess = SYNCHRONIZE | READ_CONTROL;

std::string ErrorText(const char* what, DWORD error) {
  return std::string(what) + " failed, error " + std::to_string(error);
}

// Creates the mutex with `security`, not owned. Returns the handle (or null) and the last error.
HANDLE CreateGuardMutex(const std::wstring& name, const wchar_t* security, DWORD& error) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(security, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    error = GetLastError();
    return nullptr;
  }
  SECURITY_ATTRIBUTES attributes = {};
  attributes.nLength = sizeof(attributes);
  attributes.lpSecurityDescriptor = descriptor;
  attributes.bInheritHandle = FALSE;
  HANDLE mutex = CreateMutexExW(&attributes, name.c_str(), 0, kGuardAccess);
  error = GetLastError();
  LocalFree(descriptor);
  return mutex;
}

// Only an administrator or SYSTEM can own the guard: a mutex of that name that anyone else
// created first is not another agent, whatever it is.
bool OwnedByAdministratorsOrSystem(HANDLE mutex, std::string& owner) {
  PSID ownerSid = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = GetSecurityInfo(mutex, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &ownerSid,
                                nullptr, nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    owner = "unknown (" + ErrorText("GetSecurityInfo", error) + ")";
    return false;
  }
  const bool trusted =
      ownerSid != nullptr && (IsWellKnownSid(ownerSid, WinBuiltinAdministratorsSid) ||
                              IsWellKnownSid(ownerSid, WinLocalSystemSid));
  owner = SidString(ownerSid);
  if (owner.empty()) owner = "unknown";
  LocalFree(descriptor);
  return trusted;
}

}  // namespace

InstanceGuardResult AcquireInstanceGuard(const std::string& name, std::string* failure) {
  const std::wstring wideName = AnsiToWide(name);
  DWORD error = 0;
  HANDLE mutex = CreateGuardMutex(wideName, kGuardSecurity, error);
  if (mutex == nullptr && error == ERROR_INVALID_OWNER) {
    mutex = CreateGuardMutex(wideName, kGuardSecurityDefaultOwner, error);
  }
  if (mutex == nullptr) {
    if (failure != nullptr) {
      // Every agent's guard lets everyone synchronise and read its owner: one that refuses
      // either was created by someone else to keep the agents out.
      *failure = error == ERROR_ACCESS_DENIED
                     ? name + " exists and refuses access: not an agent's guard"
                     : ErrorText("CreateMutexEx", error);
    }
    return InstanceGuardResult::kFailed;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    std::string owner;
    const bool agents = OwnedByAdministratorsOrSystem(mutex, owner);
    CloseHandle(mutex);
    if (agents) return InstanceGuardResult::kAlreadyRunning;
    if (failure != nullptr) {
      *failure = name + " belongs to " + owner + ", not to Administrators or SYSTEM";
    }
    return InstanceGuardResult::kFailed;
  }
  // The handle stays open for the life of the process: that is the guard.
  return InstanceGuardResult::kAcquired;
}

namespace {

// Administrators and SYSTEM, full access, for the folder and all it holds; nothing inherited.
constexpr wchar_t kStateFolderSecurity[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
constexpr wchar_t kStateFolderSecurityDefaultOwner[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

bool CreateStateFolder(const std::wstring& folder, const wchar_t* security) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(security, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes = {};
  attributes.nLength = sizeof(attributes);
  attributes.lpSecurityDescriptor = descriptor;
  const bool created = CreateDirectoryW(folder.c_str(), &attributes) != 0;
  LocalFree(descriptor);
  return created;
}

// True when `sid` is the account this process runs as.
bool IsOwnAccount(PSID sid) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  const bool own = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
                   EqualSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, sid);
  CloseHandle(token);
  return own;
}

// A folder (not a link) that Administrators, SYSTEM or the agent's own account owns and no one
// else may read or write: anyone could have made %ProgramData%\\Quillmark first.
bool IsAgentsFolder(const std::wstring& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return false;
  }
  HANDLE handle = CreateFileW(folder.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const bool read = GetSecurityInfo(handle, SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                    nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS;
  CloseHandle(handle);
  const bool agents = read && owner != nullptr &&
                      (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                       IsWellKnownSid(owner, WinLocalSystemSid) || IsOwnAccount(owner)) &&
                      PrivateAccessListProblem(dacl, owner).empty();
  if (descriptor != nullptr) LocalFree(descriptor);
  return agents;
}

}  // namespace

std::string AgentStateFolder(bool create) {
  wchar_t base[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base))) {
    return std::string();
  }
  const std::wstring folder = std::wstring(base) + L"\\Quillmark";
  if (create && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
      !CreateStateFolder(folder, kStateFolderSecurity) && GetLastError() == ERROR_INVALID_OWNER) {
    CreateStateFolder(folder, kStateFolderSecurityDefaultOwner);
  }
  if (!IsAgentsFolder(folder)) return std::string();
  const std::string ansi = WideToAnsi(folder) + "\\";
  // A folder the code page cannot spell cannot be named to the rest of the agent.
  return AnsiToWide(ansi) == folder + L"\\" ? ansi : std::string();
}
