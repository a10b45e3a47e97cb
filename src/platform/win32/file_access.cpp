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
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) continue;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    // Both kinds start with the mask and the SID.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
        header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) {
      continue;
    }
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kReadOrWrite) == 0) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (IsAllowedAccount(sid, owner)) continue;
    return Message((header->AceFlags & INHERITED_ACE) != 0 ? TextId::kAccessInheritedEntryLets
                                                           : TextId::kAccessEntryLets,
                   AnsiToUtf8(AccountText(sid)));
  }
  return Message();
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
