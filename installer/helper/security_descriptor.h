// A security descriptor built from SDDL, and the texts the step log shows of descriptors.
#pragma once

#include <windows.h>

#include <string>

namespace setup {

class SecurityDescriptor {
 public:
  explicit SecurityDescriptor(const wchar_t* sddl);
  ~SecurityDescriptor();
  SecurityDescriptor(const SecurityDescriptor&) = delete;
  SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

  // False when the SDDL could not be converted (GetLastError tells why).
  bool valid() const { return descriptor_ != nullptr; }
  PSECURITY_DESCRIPTOR get() const { return descriptor_; }
  PSID owner() const;
  PACL dacl() const;
  // The descriptor as the system converts it back to SDDL: what was handed to it.
  std::wstring Text() const;

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Owner and access list of an open handle as SDDL; empty when they cannot be read.
std::wstring DescribeHandleSecurity(HANDLE handle);

// The owner and access list of a file or folder as SDDL ("O:BAD:P(A;;FA;;;BA)..."); empty when it
// cannot be read.
std::wstring DescribeSecurity(const std::wstring& path);

}  // namespace setup
