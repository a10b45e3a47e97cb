#include "platform/directory.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/testing/win32_test_support.h"

namespace {

TEST(Files, ModulePathAndDirectory) {
  EXPECT_EQ(kPathSeparator, '\\');
  std::string path = ModuleFilePath();
  std::string directory = ModuleDirectory();
  EXPECT_EQ(path, Ansi(TestProgramPath()));
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '\\');
  EXPECT_EQ(directory + "platform_win32_tests.exe", path);

  SetModuleDirectoryForTesting("D:\\install\\");
  EXPECT_EQ(ModuleDirectory(), "D:\\install\\");
  SetModuleDirectoryForTesting("");
  EXPECT_EQ(ModuleDirectory(), directory);
}

TEST(Files, SetWorkingDirectory) {
  TemporaryFolder folder;
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  std::wstring target = folder.path() + L"工作";
  CreateDirectoryW(target.c_str(), nullptr);
  ASSERT_TRUE(SetWorkingDirectory(Ansi(target)));
  wchar_t now[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, now);
  EXPECT_EQ(std::wstring(now), target);
  SetCurrentDirectoryW(before);
  EXPECT_FALSE(SetWorkingDirectory(Ansi(folder.path() + L"missing")));
}

TEST(Files, ListDirectoryGivesEveryEntryWithItsKind) {
  TemporaryFolder folder;
  CreateDirectoryW((folder.path() + L"91110000MA01ABCD2X.0").c_str(), nullptr);
  CreateDirectoryW((folder.path() + L"隐藏").c_str(), nullptr);
  SetFileAttributesW((folder.path() + L"隐藏").c_str(), FILE_ATTRIBUTE_HIDDEN);
  WriteFileBytes(folder.path() + L"agree.ini", "x");

  std::string base = Ansi(folder.path());
  for (const std::string& directory : {base, base.substr(0, base.size() - 1)}) {
    std::vector<DirectoryEntry> entries;
    ASSERT_TRUE(ListDirectory(directory, entries)) << directory;
    std::vector<std::pair<std::string, bool>> seen;
    for (const DirectoryEntry& entry : entries) seen.emplace_back(entry.name, entry.isDirectory);
    std::sort(seen.begin(), seen.end());
    std::vector<std::pair<std::string, bool>> expected = {
        {".", true},
        {"..", true},
        {"91110000MA01ABCD2X.0", true},
        {"agree.ini", false},
        {"\xD2\xFE\xB2\xD8", true}};  // 隐藏 in GBK
    EXPECT_EQ(seen, expected);
  }

  std::vector<DirectoryEntry> entries = {{"kept", false}};
  EXPECT_FALSE(ListDirectory(base + "missing", entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "kept");
}

}  // namespace
