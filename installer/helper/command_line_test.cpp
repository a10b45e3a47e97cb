#include <gtest/gtest.h>

#include "setup_steps.h"
#include "test_folder.h"

namespace {

using setup::InstallDirArgument;

TEST(ReadInstallDirArgument, ReadsTheFolderAsNsisDoesAndNamesWhatItWouldGetWrong) {
  struct Case {
    const wchar_t* commandLine;
    InstallDirArgument expected;
    const wchar_t* folder;
  } cases[] = {
      {L"\"C:\\s\\setup.exe\" /S /D=C:\\Quillmark", InstallDirArgument::kFolder, L"C:\\Quillmark"},
      {L"setup.exe /S /D=C:\\a b\\\\", InstallDirArgument::kFolder, L"C:\\a b"},
      {L"setup.exe /S /D=\"C:\\a b\"", InstallDirArgument::kFolder, L"C:\\a b"},
      {L"setup.exe \"/D=C:\\a b\" /S", InstallDirArgument::kFolder, L"C:\\a b"},
      {L"setup.exe /S /D=\\\\server\\share\\q", InstallDirArgument::kFolder,
       L"\\\\server\\share\\q"},
      {L"setup.exe /S /D=C:\\", InstallDirArgument::kFolder, L"C:\\"},
      {L"setup.exe /D=C:\\x /COLLECT_KEY=k /S", InstallDirArgument::kNotLast, L""},
      {L"setup.exe /D=\"C:\\a b\" /S", InstallDirArgument::kNotLast, L""},
      {L"setup.exe /S /D=Quillmark", InstallDirArgument::kNotFullPath, L""},
      {L"setup.exe /S", InstallDirArgument::kNone, L""},
      {L"setup.exe /S \"/CA_BUNDLE=C:\\x /D=C:\\y\"", InstallDirArgument::kNone, L""},
      {L"\"C:\\odd /D=C:\\name\\setup.exe\" /S", InstallDirArgument::kNone, L""},
      {L"setup.exe /S/D=C:\\x", InstallDirArgument::kNone, L""},
  };
  for (const Case& c : cases) {
    std::wstring folder;
    EXPECT_EQ(setup::ReadInstallDirArgument(c.commandLine, folder), c.expected)
        << Utf8(c.commandLine);
    EXPECT_EQ(folder, c.folder) << Utf8(c.commandLine);
  }
}

}  // namespace
