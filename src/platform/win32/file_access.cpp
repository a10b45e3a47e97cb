#include "platform/win32/file_access.h"

#include <aclapi.h>
#include <sddl.h>

#include "codec/text.h"
#include "platform/win32/wide_text.h"

namespace {

// What reads or changes the contents, or lets an account give itself that right.
constexpr ACCESS_MASK kReadOrWrite = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                     GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC |
                                     WRITE_OWNER;

bool IsAllowedAccount(PSID sid, PSID owner) {
  return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
         IsWellKnownSid(sid, WinLocalSystemSid) || (owner != nullptr && EqualSid(sid, owner));
}

}  // namespace

std::string AccountText(PSID sid) {
  std::string sidText = SidString(sid);
  if (sidText.empty()) sidText = "an unknown account";
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameLength = 256;
  DWORD domainLength = 256;
  SID_NAME_USE use;
  if (LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use) &&
      nameLength > 0) {
    return WideToAnsi(std::wstring(name, nameLength)) + " (" + sidText + ")";
  }
  return sidText;
}

std::string SidString(PSID sid) {
  LPWSTR text = nullptr;
  if (sid == nullptr || !ConvertSidToStringSidW(sid, &text)) return std::string();
  std::string result = WideToAnsi(text, wcslen(text));
  LocalFree(text);
  return result;
}

Message PrivateAccessListProblem(PACL dacl, PSID owner) {
  if (dacl == nullptr) return Message(TextId::kAccessNoList);
  return FirstAllowedEntry(dacl, [owner](PSID sid, ACCESS_MASK mask, bool inherited) {
    if ((mask & kReadOrWrite) == 0 || IsAllowedAccount(sid, owner)) return Message();
    return Message(inherited ? TextId::kAccessInheritedEntryLets : TextId::kAccessEntryLets,
                   AnsiToUtf8(AccountText(sid)));
  });
}

Message PrivateFileAccessProblem(HANDLE file) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD status =
      GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor);
  if (status != ERROR_SUCCESS) {
    return Message(TextId::kAccessListUnreadable, static_cast<unsigned long>(status));
  }
  Message problem = PrivateAccessListProblem(dacl, owner);
  LocalFree(descriptor);
  return problem;
}
