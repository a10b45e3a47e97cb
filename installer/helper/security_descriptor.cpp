#include "security_descriptor.h"

#include "setup_steps.h"

// aclapi.h and sddl.h need the declarations of windows.h first (included above).
#include <aclapi.h>
#include <sddl.h>

#include "platform/win32/grown_text.h"

namespace setup {

namespace {

constexpr SECURITY_INFORMATION kOwnerAndDacl =
    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

std::wstring DescriptorText(PSECURITY_DESCRIPTOR descriptor) {
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                            kOwnerAndDacl, &text, nullptr)) {
    return std::wstring();
  }
  std::wstring result(text);
  LocalFree(text);
  return result;
}

}  // namespace

SecurityDescriptor::SecurityDescriptor(const wchar_t* sddl) {
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_,
                                                            nullptr)) {
    descriptor_ = nullptr;
  }
}

SecurityDescriptor::~SecurityDescriptor() {
  if (descriptor_ != nullptr) LocalFree(descriptor_);
}

PSID SecurityDescriptor::owner() const {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor_, &owner, &defaulted)) return nullptr;
  return owner;
}

PACL SecurityDescriptor::dacl() const {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted) || !present) {
    return nullptr;
  }
  return dacl;
}

std::wstring SecurityDescriptor::Text() const { return DescriptorText(descriptor_); }

std::wstring DescribeHandleSecurity(HANDLE handle) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, kOwnerAndDacl, nullptr, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return std::wstring();
  }
  std::wstring text = DescriptorText(descriptor);
  LocalFree(descriptor);
  return text;
}

std::wstring DescribeSecurity(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, kOwnerAndDacl, nullptr, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::wstring();
  }
  std::wstring text = DescriptorText(descriptor);
  LocalFree(descriptor);
  return text;
}

std::wstring FullPath(const std::wstring& path) {
  std::wstring full = FullPathName(path);
  if (full.empty()) return path;
  while (full.size() > 2 && full.back() == L'\\') full.pop_back();
  return full;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && !b.empty() &&
         CompareStringOrdinal(FullPath(a).c_str(), -1, FullPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring ErrorText(DWORD error) { return L"(error " + std::to_wstring(error) + L")"; }

}  // namespace setup
