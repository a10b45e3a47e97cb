#include "platform/instance.h"

#include <gtest/gtest.h>
#include <windows.h>
// aclapi.h needs the declarations of windows.h first.
#include <aclapi.h>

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

TEST(InstanceGuard, EveryoneMaySynchroniseAndNothingMore) {
  std::string name = UniqueName("QuillmarkTestMutexB");
  ASSERT_EQ(AcquireInstanceGuard(name), InstanceGuardResult::kAcquired);
  std::wstring wideName(name.begin(), name.end());

  // The owner reads the permissions through its implicit right.
  HANDLE mutex = OpenMutexW(READ_CONTROL | SYNCHRONIZE, FALSE, wideName.c_str());
  ASSERT_NE(mutex, nullptr);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr) << "a null DACL would let anyone change the permissions";
  ASSERT_EQ(dacl->AceCount, 1);
  ACCESS_ALLOWED_ACE* ace = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(ace->Mask, static_cast<ACCESS_MASK>(SYNCHRONIZE));
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(
      AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPECT_TRUE(EqualSid(&ace->SidStart, everyone));
  FreeSid(everyone);
  LocalFree(descriptor);
  CloseHandle(mutex);
}

}  // namespace
