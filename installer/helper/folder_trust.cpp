#include "folder_trust.h"

#include "platform/win32/file_access.h"

// aclapi.h and sddl.h need the declarations of windows.h first (included above).
#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace setup {

namespace {

// What lets an account put its own file into the installation or take one out.
constexpr ACCESS_MASK kChangesContent = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                        DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                        GENERIC_ALL;
// What lets an account move a folder on the way there aside and put its own in its place.
constexpr ACCESS_MASK kMovesNames =
    FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

const wchar_t kTrustedInstaller[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsSidText(PSID sid, const wchar_t* text) {
  PSID other = nullptr;
  if (!ConvertStringSidToSidW(text, &other)) return false;
  const bool same = EqualSid(sid, other) != FALSE;
  LocalFree(other);
  return same;
}

// The account this process runs as.
std::vector<unsigned char> ProcessUser() {
  std::vector<unsigned char> user;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  user.resize(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
  CloseHandle(token);
  return user;
}

bool IsAdministration(PSID sid) {
  if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid) ||
      IsSidText(sid, kTrustedInstaller)) {
    return true;
  }
  // Looked up once: every entry of every list is judged against it.
  static const std::vector<unsigned char> user = ProcessUser();
  return !user.empty() && EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
}

std::wstring Rights(ACCESS_MASK mask) {
  if ((mask & (GENERIC_ALL | WRITE_DAC | WRITE_OWNER)) != 0) return L"change its access list";
  if ((mask & (DELETE | FILE_DELETE_CHILD)) != 0) return L"delete or rename what it holds";
  return L"add files to it";
}

// "Users (S-1-5-32-545)", or the SID alone when it has no name here.
std::wstring AccountName(PSID sid) {
  LPWSTR text = nullptr;
  std::wstring sidText = L"an unknown account";
  if (sid != nullptr && ConvertSidToStringSidW(sid, &text)) {
    sidText = text;
    LocalFree(text);
  }
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameLength = 256;
  DWORD domainLength = 256;
  SID_NAME_USE use;
  if (sid != nullptr &&
      LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use) &&
      nameLength > 0) {
    return std::wstring(name, nameLength) + L" (" + sidText + L")";
  }
  return sidText;
}

}  // namespace

std::wstring WhoElseMayChange(PSID owner, PACL dacl, FolderUse use) {
  if (owner == nullptr || !IsAdministration(owner)) return L"its owner is " + AccountName(owner);
  if (dacl == nullptr) return L"it has no access list, which lets everyone change it";
  const ACCESS_MASK matters = use == FolderUse::kInstallation ? kChangesContent : kMovesNames;
  // Denials, and entries for what the folder holds only, give no right to the folder itself.
  return FirstAllowedEntry(dacl, [matters](PSID sid, ACCESS_MASK mask, bool) {
    // OWNER RIGHTS: what the owner, already judged, may do.
    if ((mask & matters) == 0 || IsAdministration(sid) ||
        IsWellKnownSid(sid, WinCreatorOwnerRightsSid)) {
      return std::wstring();
    }
    return L"its access list lets " + AccountName(sid) + L" " + Rights(mask & matters);
  });
}

std::wstring WhoElseMayChange(HANDLE folder, FolderUse use) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD status = GetSecurityInfo(folder, SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       &owner, nullptr, &dacl, nullptr, &descriptor);
  if (status != ERROR_SUCCESS) {
    return L"its access list cannot be read (error " + std::to_wstring(status) + L")";
  }
  std::wstring problem = WhoElseMayChange(owner, dacl, use);
  LocalFree(descriptor);
  return problem;
}

}  // namespace setup
