#include <gtest/gtest.h>

#include "setup_steps.h"
#include "test_folder.h"

namespace {

TEST(CheckInstallFolder, TakesOnlyNewEmptyOrQuillmarkFolders) {
  TestFolder folder;
  CreateDirectoryW((folder / L"empty").c_str(), nullptr);
  CreateDirectoryW((folder / L"installed").c_str(), nullptr);
  CreateDirectoryW((folder / L"installed\\log").c_str(), nullptr);
  for (const wchar_t* name : {L"Quillmark.exe", L"UNINSTALL.EXE", L"uninstall.dat",
                              L"quillmark.ini", L"netcfg.ini", L"ca-bundle.pem"}) {
    TestFolder::Write(folder / (std::wstring(L"installed\\") + name), "x");
  }
  CreateDirectoryW((folder / L"foreign").c_str(), nullptr);
  TestFolder::Write(folder / L"foreign\\Quillmark.exe", "x");
  TestFolder::Write(folder / L"foreign\\notes.txt", "x");
  TestFolder::Write(folder / L"a file", "x");

  struct Case {
    std::wstring folder;
    DWORD expected;
  } cases[] = {
      {folder / L"new\\deeper", ERROR_SUCCESS},
      {folder / L"empty", ERROR_SUCCESS},
      {folder / L"installed\\", ERROR_SUCCESS},
      {folder / L"foreign", ERROR_DIR_NOT_EMPTY},
      {folder / L"a file", ERROR_DIRECTORY},
      {L"C:\\", ERROR_BAD_PATHNAME},
      {L"C:", ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setup::CheckInstallFolder(c.folder), c.expected) << Utf8(c.folder);
  }
}

TEST(ProtectInstallFolder, CreatesTheFolderWithItsProtectedListAndRefusesForeignOnes) {
  TestFolder folder;
  setup::StepLog log(folder / L"steps.log");
  const std::wstring install = folder / L"Program Files\\Quillmark";
  ASSERT_EQ(setup::ProtectInstallFolder(install, log), ERROR_SUCCESS);
  EXPECT_TRUE(TestFolder::Exists(install));
  EXPECT_NE(
      ReadStepLog(folder).find("install folder created with "
                               "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU): " +
                               Utf8(install)),
      std::string::npos)
      << ReadStepLog(folder);

  TestFolder::Write(install + L"\\other.dll", "x");
  const std::string before = ReadStepLog(folder);
  EXPECT_EQ(setup::ProtectInstallFolder(install, log), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_EQ(ReadStepLog(folder), before);
}

TEST(ProtectInstallFolder, GivesAnExistingInstallationTheListsAgain) {
  TestFolder folder;
  setup::StepLog log(folder / L"steps.log");
  TestFolder::Write(folder / L"quillmark.ini", "[DEPLOY]\r\n");
  TestFolder::Write(folder / L"netcfg.ini", "[NET_CONFIG]\r\n");
  ASSERT_EQ(setup::ProtectInstallFolder(folder.path(), log), ERROR_SUCCESS);
  const std::string steps = ReadStepLog(folder);
  EXPECT_NE(steps.find("install folder given O:BAD:P(A;OICI;FA;;;BA)"), std::string::npos) << steps;
  EXPECT_NE(steps.find("kept file given O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY): " +
                       Utf8(folder / L"quillmark.ini")),
            std::string::npos)
      << steps;
  EXPECT_NE(steps.find("kept file given the folder's list: " + Utf8(folder / L"netcfg.ini")),
            std::string::npos)
      << steps;
}

TEST(ProtectLogFolder, NewOrExistingTheFolderGetsItsProtectedList) {
  TestFolder folder;
  setup::StepLog log(folder / L"steps.log");
  ASSERT_EQ(setup::ProtectLogFolder(folder.path(), log), ERROR_SUCCESS);
  ASSERT_EQ(setup::ProtectLogFolder(folder.path(), log), ERROR_SUCCESS);
  const std::string steps = ReadStepLog(folder);
  const std::string logFolder = Utf8(folder / L"log");
  EXPECT_NE(
      steps.find("log folder created with O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY): " + logFolder),
      std::string::npos)
      << steps;
  EXPECT_NE(steps.find("log folder given O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY): " + logFolder),
            std::string::npos)
      << steps;
}

}  // namespace
