#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
