#include <gtest/gtest.h>

#include "setup_steps.h"
#include "test_folder.h"

namespace {

// Quillmark.exe (a copy of the probe, sleeping) running from `folder`.
HANDLE StartAgentIn(const std::wstring& folder) {
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring image = folder + L"\\Quillmark.exe";
  if (!CopyFileW(ProbePath().c_str(), image.c_str(), FALSE)) return nullptr;
  std::wstring commandLine = L"\"" + image + L"\" sleep 120";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(image.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

TEST(StopAgents, EndsTheAgentOfItsFolderOnlyAndWaitsForIt) {
  TestFolder folder;
  setup::StepLog log(folder / L"steps.log");
  HANDLE installed = StartAgentIn(folder / L"Quillmark");
  HANDLE elsewhere = StartAgentIn(folder / L"Quillmark 2");
  ASSERT_NE(installed, nullptr);
  ASSERT_NE(elsewhere, nullptr);

  EXPECT_EQ(setup::StopAgents(folder / L"Quillmark\\", log), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(installed, 0), WAIT_OBJECT_0) << "returned before it ended";
  EXPECT_EQ(WaitForSingleObject(elsewhere, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_NE(ReadStepLog(folder).find("agent ended: pid " + std::to_string(GetProcessId(installed)) +
                                     " in " + Utf8(folder / L"Quillmark")),
            std::string::npos)
      << ReadStepLog(folder);

  EXPECT_EQ(setup::StopAgents(folder / L"Quillmark", log), ERROR_SUCCESS);
  EXPECT_NE(ReadStepLog(folder).find("no agent running from " + Utf8(folder / L"Quillmark")),
            std::string::npos);

  EXPECT_EQ(setup::StopAgents(folder / L"Quillmark 2", log), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(elsewhere, 0), WAIT_OBJECT_0);
  CloseHandle(installed);
  CloseHandle(elsewhere);
}

}  // namespace
