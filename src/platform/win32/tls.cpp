#include "platform/tls.h"

#include <windows.h>

namespace {

// The version Windows really is: RtlGetVersion answers whatever the manifest says (looked up, so
// nothing is imported that a Windows might lack).
bool WindowsVersion(DWORD& major, DWORD& minor) {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto rtlGetVersion = ntdll != nullptr
                           ? reinterpret_cast<RtlGetVersionFunction>(
                                 reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                           : nullptr;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (rtlGetVersion == nullptr || rtlGetVersion(&info) != 0) return false;
  major = info.dwMajorVersion;
  minor = info.dwMinorVersion;
  return true;
}

// Schannel's answers when client and service share no protocol, suite, curve or signature
// algorithm (the service's handshake_failure alert arrives as SEC_E_ILLEGAL_MESSAGE).
bool PointsAtTheSuites(const std::string& detail) {
  for (const char* code : {"SEC_E_ALGORITHM_MISMATCH", "0x80090331", "SEC_E_ILLEGAL_MESSAGE",
                           "0x80090326", "SEC_E_UNSUPPORTED_FUNCTION", "0x80090302"}) {
    if (detail.find(code) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

Message TlsHandshakeHint(const std::string& detail) {
  DWORD major = 0;
  DWORD minor = 0;
  if (!PointsAtTheSuites(detail) || !WindowsVersion(major, minor)) return Message();
  if (major != 6 || minor < 1 || minor > 3) return Message();
  const char* name = minor == 1 ? "Windows 7 SP1" : minor == 2 ? "Windows 8" : "Windows 8.1";
  return Message(TextId::kTlsOldWindowsHint, name);
}
