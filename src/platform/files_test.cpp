#include "platform/directory.h"
#include "platform/file_read.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "cloud/testing/log_capture.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

TEST(Files, ModuleDirectoryHoldsTheExecutableUnlessOverridden) {
  const std::string file = ModuleFilePath();
  const std::string directory = ModuleDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), kPathSeparator);
  EXPECT_EQ(file.compare(0, directory.size(), directory), 0);
  EXPECT_EQ(file.find(kPathSeparator, directory.size()), std::string::npos);

  SetModuleDirectoryForTesting(std::string("fixture") + kPathSeparator);
  EXPECT_EQ(ModuleDirectory(), std::string("fixture") + kPathSeparator);
  SetModuleDirectoryForTesting("");
  EXPECT_EQ(ModuleDirectory(), directory);
}

TEST(Files, ListDirectoryMarksFoldersAndIncludesDots) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  ASSERT_TRUE(WriteFileBytes(dir.File("file.txt"), "x"));
  std::vector<DirectoryEntry> entries{{"stale", false}};
  ASSERT_TRUE(ListDirectory(dir.path(), entries));
  auto kind = [&](const std::string& name) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const DirectoryEntry& e) { return e.name == name; });
    return it == entries.end() ? "missing" : (it->isDirectory ? "folder" : "file");
  };
  EXPECT_EQ(entries.size(), 4u);
  EXPECT_STREQ(kind("."), "folder");
  EXPECT_STREQ(kind(".."), "folder");
  EXPECT_STREQ(kind("sub"), "folder");
  EXPECT_STREQ(kind("file.txt"), "file");

  EXPECT_FALSE(ListDirectory(dir.File("absent"), entries));
  EXPECT_EQ(entries.size(), 4u);
}

TEST(Files, SetWorkingDirectoryAndEnterModuleDirectory) {
  TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  ASSERT_TRUE(SetWorkingDirectory(dir.path()));
  EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()),
            std::filesystem::canonical(dir.path()));
  EXPECT_FALSE(SetWorkingDirectory(dir.File("absent")));

  // The executable's folder, whatever ModuleDirectory() is made to say in tests.
  SetModuleDirectoryForTesting(dir.path() + kPathSeparator);
  ASSERT_TRUE(EnterModuleDirectory());
  SetModuleDirectoryForTesting("");
  EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()),
            std::filesystem::canonical(ModuleDirectory()));
  std::filesystem::current_path(before);
}

TEST(Files, BoundedReadTakesRegularFilesUpToTheLimitAndLogsOrReportsTheRest) {
  TempDir dir;
  const size_t limit = 64;
  ASSERT_TRUE(WriteFileBytes(dir.File("empty"), ""));
  ASSERT_TRUE(WriteFileBytes(dir.File("small"), std::string("a\0b", 3)));
  ASSERT_TRUE(WriteFileBytes(dir.File("at-limit"), std::string(limit, 'x')));
  ASSERT_TRUE(WriteFileBytes(dir.File("over-limit"), std::string(limit + 1, 'x')));
  std::filesystem::create_directory(dir.File("folder"));
  struct {
    const char* name;
    std::string contents;  // when read
    const char* reason;    // nullptr when read
    bool logged;           // without a reason to fill, the reason is logged
  } cases[] = {
      {"empty", "", nullptr, false},
      {"small", std::string("a\0b", 3), nullptr, false},
      {"at-limit", std::string(limit, 'x'), nullptr, false},
      {"over-limit", "", "larger than 64 bytes", true},
      {"folder", "", "not a regular file", true},
      {"absent", "", "missing", false},  // often expected
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      LogCapture log;
      std::string contents = "stale";
      EXPECT_EQ(ReadBoundedFile(dir.File(c.name), limit, contents), c.reason == nullptr);
      if (c.reason == nullptr) {
        EXPECT_EQ(contents, c.contents);
      }
      if (!c.logged) {
        EXPECT_TRUE(log.lines().empty());
      } else {
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0],
                  std::string("file not read, ") + c.reason + ": " + dir.File(c.name));
      }
    }
    LogCapture log;
    std::string contents;
    Message reason = Message::Verbatim("stale");
    EXPECT_EQ(ReadBoundedFile(dir.File(c.name), limit, contents, FileTrust::kAny, &reason),
              c.reason == nullptr);
    EXPECT_EQ(ExamineFile(dir.File(c.name), limit, FileTrust::kAny, nullptr), c.reason == nullptr);
    EXPECT_EQ(reason.English(), c.reason == nullptr ? "" : c.reason);
    EXPECT_EQ(log.lines().size(), c.logged ? 1u : 0u) << "only ExamineFile without a reason logs";
  }
}

TEST(Files, RelativeNamesAreTakenInTheProgramsFolder) {
  const std::string sep(1, kPathSeparator);
  SetModuleDirectoryForTesting("install" + sep);
  EXPECT_EQ(PathBesideModule("ca.pem"), "install" + sep + "ca.pem");
  EXPECT_EQ(PathBesideModule("certs" + sep + "ca.pem"), "install" + sep + "certs" + sep + "ca.pem");
  EXPECT_EQ(PathBesideModule(sep + "etc" + sep + "ca.pem"), sep + "etc" + sep + "ca.pem");
  EXPECT_EQ(PathBesideModule(""), "");
  SetModuleDirectoryForTesting("");
}

}  // namespace
