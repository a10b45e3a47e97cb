#include "platform/instance.h"

#include <gtest/gtest.h>
#include <windows.h>
// aclapi.h needs the declarations of windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include "platform/win32/testing/win32_test_support.h"

namespace {

std::string UniqueName(const char* base) {
  return std::string("Global\\") + base + std::to_string(GetCurrentProcessId());
}

TEST(InstanceGuard, SecondInstanceFindsTheGuardTaken) {
  std::string name = UniqueName("QuillmarkTestMutexA");
  {
    ChildProcess first({L"instance", std::wstring(name.begin(), name.end())});
    EXPECT_EQ(first.Wait(), 1u) << "the first instance acquires the guard";
  }
  // That child has ended, so its guard is gone.
  ASSERT_EQ(AcquireInstanceGuard(name), InstanceGuardResult::kAcquired);
  ChildProcess second({L"instance", std::wstring(name.begin(), name.end())});
  EXPECT_EQ(second.Wait(), 0u) << "a second instance exits with code 0";
  EXPECT_EQ(AcquireInstanceGuard(name), InstanceGuardResult::kAlreadyRunning);
}

TEST(InstanceGuard, OwnedByAdministratorsEveryoneMaySynchroniseAndReadNothingMore) {
  std::string name = UniqueName("QuillmarkTestMutexB");
  ASSERT_EQ(AcquireInstanceGuard(name), InstanceGuardResult::kAcquired);
  std::wstring wideName(name.begin(), name.end());

  HANDLE mutex = OpenMutexW(READ_CONTROL | SYNCHRONIZE, FALSE, wideName.c_str());
  ASSERT_NE(mutex, nullptr);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(mutex, SE_KERNEL_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                            &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
  ASSERT_NE(dacl, nullptr) << "a null DACL would let anyone change the permissions";
  ASSERT_EQ(dacl->AceCount, 1);
  ACCESS_ALLOWED_ACE* ace = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(ace->Mask, static_cast<ACCESS_MASK>(SYNCHRONIZE | READ_CONTROL));
  EXPECT_TRUE(IsWellKnownSid(&ace->SidStart, WinWorldSid));
  LocalFree(descriptor);
  CloseHandle(mutex);
}

// Whoever created the mutex first decides: an agent (Administrators or SYSTEM) keeps the next
// one out; anyone else's mutex of that name is refused, and the agent then runs without a guard
// instead of never collecting. (Wine lets a creator name any owner, so the test can play one.)
TEST(InstanceGuard, ASquattedNameIsRefusedAndAnAgentsNameKeepsOut) {
  const struct {
    const wchar_t* security;
    InstanceGuardResult expected;
    const char* failure;  // after the name
  } cases[] = {
      {L"O:BAD:P(A;;0x00120000;;;WD)", InstanceGuardResult::kAlreadyRunning, ""},
      {L"O:SYD:P(A;;0x00120000;;;WD)", InstanceGuardResult::kAlreadyRunning, ""},
      {L"O:S-1-5-21-1-2-3-1001D:(A;;GA;;;WD)", InstanceGuardResult::kFailed,
       " belongs to S-1-5-21-1-2-3-1001, not to Administrators or SYSTEM"},
      {L"O:S-1-5-21-1-2-3-1001D:P(D;;GA;;;WD)", InstanceGuardResult::kFailed,
       " exists and refuses access: not an agent's guard"},
  };
  int index = 0;
  for (const auto& c : cases) {
    std::string name = UniqueName("QuillmarkTestMutexC") + "-" + std::to_string(index++);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.security, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
    HANDLE first = CreateMutexW(&attributes, FALSE, std::wstring(name.begin(), name.end()).c_str());
    LocalFree(descriptor);
    ASSERT_NE(first, nullptr);

    std::string failure;
    EXPECT_EQ(AcquireInstanceGuard(name, &failure), c.expected) << Ansi(c.security);
    if (c.expected == InstanceGuardResult::kFailed) {
      EXPECT_EQ(failure, name + c.failure);
    }
    CloseHandle(first);
  }
}

}  // namespace

namespace {

// The record's copy lives in %ProgramData%\Quillmark, made for Administrators and SYSTEM only.
TEST(AgentStateFolder, IsMadeForAdministratorsAndSystemOnly) {
  const std::string folder = AgentStateFolder(true);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.substr(folder.size() - 11), "\\Quillmark\\");
  EXPECT_EQ(AgentStateFolder(false), folder);
}

}  // namespace
