#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

TEST(PosixFiles, ReadableByOthersFollowsGroupAndOtherReadBits) {
  TempDir dir;
  const std::string path = dir.File("quillmark.ini");
  ASSERT_TRUE(WriteFileBytes(path, "[DEPLOY]\n"));
  struct {
    mode_t mode;
    bool readable;
  } cases[] = {{0600, false}, {0640, true}, {0604, true}, {0622, false}, {0400, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(IsReadableByOthers(path), c.readable) << std::oct << c.mode;
  }
  EXPECT_FALSE(IsReadableByOthers(dir.File("absent")));
}

TEST(PosixFiles, BoundedReadRefusesDevicesAndPipesWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(symlink("/dev/zero", dir.File("zero-link").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);  // no writer: a blocking open would hang
  ASSERT_TRUE(WriteFileBytes(dir.File("target"), "[CONTENT]\n"));
  ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("file-link").c_str()), 0);
  std::string contents;
  EXPECT_FALSE(ReadBoundedFile(dir.File("zero-link"), kIniFileLimit, contents));
  EXPECT_FALSE(ReadBoundedFile(dir.File("pipe"), kIniFileLimit, contents));
  EXPECT_FALSE(ReadBoundedFile("/dev/null", kIniFileLimit, contents));
  ASSERT_TRUE(ReadBoundedFile(dir.File("file-link"), kIniFileLimit, contents));
  EXPECT_EQ(contents, "[CONTENT]\n");
}

}  // namespace
