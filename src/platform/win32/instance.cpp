#include "platform/instance.h"

#include <windows.h>
// sddl.h needs the declarations of windows.h first.
#include <sddl.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace {

// Protected DACL with one entry: Everyone (WD) may synchronise (0x00100000), which is all that
// waiting on the mutex and opening it to look needs. Only the owner, through its implicit rights,
// may read or change the permissions; never a null DACL, which would let anyone do so.
constexpr wchar_t kGuardSecurity[] = L"D:P(A;;0x00100000;;;WD)";

std::string ErrorText(const char* what, DWORD error) {
  return std::string(what) + " failed, error " + std::to_string(error);
}

}  // namespace

InstanceGuardResult AcquireInstanceGuard(const std::string& name, std::string* failure) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kGuardSecurity, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    if (failure != nullptr) *failure = ErrorText("security descriptor", GetLastError());
    return InstanceGuardResult::kFailed;
  }
  SECURITY_ATTRIBUTES attributes = {};
  attributes.nLength = sizeof(attributes);
  attributes.lpSecurityDescriptor = descriptor;
  attributes.bInheritHandle = FALSE;
  // Created not owned. Asking only for SYNCHRONIZE lets another account's instance open the
  // existing mutex and learn that one runs, instead of failing with access denied.
  HANDLE mutex = CreateMutexExW(&attributes, AnsiToWide(name).c_str(), 0, SYNCHRONIZE);
  DWORD error = GetLastError();
  LocalFree(descriptor);
  if (mutex == nullptr) {
    // A mutex of that name that even refuses SYNCHRONIZE still means another instance holds it.
    if (error == ERROR_ACCESS_DENIED) return InstanceGuardResult::kAlreadyRunning;
    if (failure != nullptr) *failure = ErrorText("CreateMutexEx", error);
    return InstanceGuardResult::kFailed;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return InstanceGuardResult::kAlreadyRunning;
  }
  // The handle stays open for the life of the process: that is the guard.
  return InstanceGuardResult::kAcquired;
}
