#include "platform/win32/file_access.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <string>

#include "platform/file_read.h"
#include "platform/win32/testing/win32_test_support.h"

namespace {

// Wine keeps no access list: it derives one from the Unix mode of the file, whatever was set. The
// lists are therefore judged here as security descriptors made from SDDL, the way the agent
// judges what GetSecurityInfo gives.
std::string ProblemOf(const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    ADD_FAILURE() << "bad SDDL " << Ansi(sddl);
    return "";
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  PSID owner = nullptr;
  EXPECT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  EXPECT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
  const std::string problem = PrivateAccessListProblem(present ? dacl : nullptr, owner).English();
  LocalFree(descriptor);
  return problem;
}

TEST(FileAccess, OnlyAdministratorsSystemAndTheOwnerMayReadOrWrite) {
  const std::wstring owner = L"O:S-1-5-21-1-2-3-1001";
  struct {
    const char* what;
    std::wstring sddl;
    const char* problem;  // part of the reason, or nullptr when the list passes
  } cases[] = {
      {"as setup makes it", owner + L"D:P(A;;FA;;;BA)(A;;FA;;;SY)", nullptr},
      {"the owner", owner + L"D:P(A;;FA;;;SY)(A;;FA;;;S-1-5-21-1-2-3-1001)", nullptr},
      {"Users may read", owner + L"D:P(A;;FA;;;BA)(A;;FR;;;BU)",
       "its access list lets Users (S-1-5-32-545) read or write it; only Administrators, SYSTEM "
       "and the owner may"},
      {"Everyone may read", owner + L"D:P(A;;FA;;;BA)(A;;0x1200a9;;;WD)",
       "(S-1-1-0) read or write it"},
      {"Authenticated Users may write", owner + L"D:P(A;;FA;;;SY)(A;;FW;;;AU)",
       "(S-1-5-11) read or write it"},
      {"another user", owner + L"D:P(A;;FA;;;SY)(A;;FR;;;S-1-5-21-1-2-3-1002)",
       "S-1-5-21-1-2-3-1002"},
      {"Users may change the list", owner + L"D:P(A;;FA;;;SY)(A;;WD;;;BU)", "(S-1-5-32-545)"},
      {"generic read for Users", owner + L"D:P(A;;FA;;;SY)(A;;GR;;;BU)", "(S-1-5-32-545)"},
      {"an inherited entry for Users", owner + L"D:AI(A;;FA;;;SY)(A;ID;FR;;;BU)",
       "an inherited entry lets Users (S-1-5-32-545)"},
      {"entries only for what a folder holds", owner + L"D:P(A;;FA;;;SY)(A;OICIIO;FA;;;BU)",
       nullptr},
      {"a denial is no access", owner + L"D:P(A;;FA;;;SY)(D;;FA;;;BU)", nullptr},
      {"no right to the contents", owner + L"D:P(A;;FA;;;SY)(A;;0x100000;;;WD)", nullptr},
      {"an empty access list", owner + L"D:P", nullptr},
      {"no access list at all", owner, "no access list: everyone has full access"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string problem = ProblemOf(c.sddl);
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
  // A NULL list as GetSecurityInfo gives it (Wine's SDDL reader has no "NO_ACCESS_CONTROL").
  EXPECT_EQ(PrivateAccessListProblem(nullptr, nullptr).English(),
            "no access list: everyone has full access");
}

TEST(FileAccess, TheBoundedReaderRefusesSettingsOthersMayRead) {
  TemporaryFolder folder;
  const std::wstring path = folder.path() + L"quillmark.ini";
  WriteFileBytes(path, "[DEPLOY]\r\n");
  // Everyone may read: on Windows as set, under Wine through the mode it gives the file.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
  EXPECT_TRUE(SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor));
  LocalFree(descriptor);

  std::string contents;
  Message reason;
  EXPECT_FALSE(ReadBoundedFile(Ansi(path), kIniFileLimit, contents, FileTrust::kPrivate, &reason));
  EXPECT_NE(reason.English().find("(S-1-1-0) read or write it"), std::string::npos) << reason;
  // The files of others are read whatever their list.
  EXPECT_TRUE(ReadBoundedFile(Ansi(path), kIniFileLimit, contents, FileTrust::kAny, &reason));
  EXPECT_TRUE(ReadBoundedFile(Ansi(path), kIniFileLimit, contents, FileTrust::kNoOtherWriterOnLinux,
                              &reason));
  EXPECT_EQ(contents, "[DEPLOY]\r\n");
}

}  // namespace
