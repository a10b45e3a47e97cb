// What a link at the name of an own file does on Windows: nothing to what it leads to.
#include "platform/own_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/file_write.h"
#include "platform/win32/testing/win32_test_support.h"
#include "platform/win32/wide_text.h"

namespace {

TEST(Win32OwnFiles, ALinkAtTheNameIsRefusedAndNeverWrittenThrough) {
  TemporaryFolder folder;
  const std::wstring victim = folder.path() + L"victim";
  WriteFileBytes(victim, "kept\n");
  const std::wstring link = folder.path() + L"runs.jsonl";
  // Unprivileged creation needs developer mode on Windows 10. Wine reports success and creates
  // nothing (and follows the links of the Linux side unseen), so this runs on Windows only.
  if (!CreateSymbolicLinkW(link.c_str(), victim.c_str(), 0x2 /* ALLOW_UNPRIVILEGED_CREATE */)) {
    CreateSymbolicLinkW(link.c_str(), victim.c_str(), 0);
  }
  const DWORD attributes = GetFileAttributesW(link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "no symbolic links here";
  }
  std::string contents;
  Message error;
  EXPECT_EQ(ReadOwnFile(Ansi(link), 1024, contents, error), OwnFileStatus::kNotAFile);
  EXPECT_EQ(AppendLineToFile(Ansi(link), "appended\n", error), OwnFileStatus::kNotAFile);
  ASSERT_EQ(ReadOwnFile(Ansi(victim), 1024, contents, error), OwnFileStatus::kOk) << error;
  EXPECT_EQ(contents, "kept\n");
  // Replaced, the link itself goes; what it led to stays.
  ASSERT_TRUE(ReplaceFileContents(Ansi(link), "{}\n", error)) << error;
  ASSERT_EQ(ReadOwnFile(Ansi(link), 1024, contents, error), OwnFileStatus::kOk) << error;
  EXPECT_EQ(contents, "{}\n");
  ASSERT_EQ(ReadOwnFile(Ansi(victim), 1024, contents, error), OwnFileStatus::kOk) << error;
  EXPECT_EQ(contents, "kept\n");
}

}  // namespace
