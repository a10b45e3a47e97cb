#include "platform/tls.h"

#include <gtest/gtest.h>
#include <windows.h>
// need windows.h first
#include <versionhelpers.h>

TEST(Tls, TheWindowsVersionIsNamedOnlyForAHandshakeWithoutCommonSuites) {
  EXPECT_TRUE(TlsHandshakeHint("Could not resolve host: collect.example").empty());
  EXPECT_TRUE(TlsHandshakeHint("schannel: SEC_E_UNTRUSTED_ROOT (0x80090325)").empty());
  const std::string hint = TlsHandshakeHint(
                               "schannel: next InitializeSecurityContext failed: "
                               "SEC_E_ALGORITHM_MISMATCH (0x80090331) - "
                               "The client and server cannot communicate, because they do not "
                               "possess a common algorithm.")
                               .English();
  if (!IsWindows8OrGreater()) {
    EXPECT_NE(hint.find("Windows 7 SP1"), std::string::npos) << hint;
    EXPECT_NE(hint.find("ECDHE-RSA-AES128-SHA256"), std::string::npos) << hint;
    EXPECT_FALSE(TlsHandshakeHint("schannel: SEC_E_ILLEGAL_MESSAGE (0x80090326)").empty());
  } else if (IsWindows10OrGreater()) {
    EXPECT_EQ(hint, "");
  }
}
