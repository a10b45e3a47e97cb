#include "platform/instance.h"

#include <windows.h>
// sddl.h and aclapi.h need the declarations of windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include <string>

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

std::string InstanceGuardFolder() { return std::string(); }
