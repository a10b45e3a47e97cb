// What a planted link or pipe at the name of an own file does on Linux: nothing to what it leads
// to; the agent refuses it (to set it aside) or replaces the name itself.
#include "platform/own_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/file_write.h"
#include "platform/process.h"
#include "testsupport/file_owner.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

std::string Target(const std::string& link) {
  char buffer[4096];
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
  return length < 0 ? std::string() : std::string(buffer, static_cast<size_t>(length));
}

TEST(PosixOwnFiles, ALinkAtTheNameIsNeverFollowed) {
  TempDir dir;
  const std::string victim = dir.File("victim");
  ASSERT_TRUE(WriteFileBytes(victim, "kept\n"));
  const std::string link = dir.File("runs.jsonl");
  for (const std::string& target : {victim, dir.File("dangling")}) {
    SCOPED_TRACE(target);
    unlink(link.c_str());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    std::string contents;
    Message error;
    EXPECT_EQ(ReadOwnFile(link, 1024, contents, error), OwnFileStatus::kNotAFile);
    EXPECT_EQ(error.English(), "a link");
    EXPECT_EQ(AppendLineToFile(link, "appended\n", error), OwnFileStatus::kNotAFile);
    AppendFile file;
    EXPECT_EQ(file.Open(link, error), OwnFileStatus::kNotAFile);
    OwnFileLock lock;
    OwnFileStatus status = OwnFileStatus::kOk;
    EXPECT_FALSE(lock.Lock(link, error, &status));
    EXPECT_EQ(status, OwnFileStatus::kNotAFile);
    EXPECT_EQ(access(dir.File("dangling").c_str(), F_OK), -1) << "nothing created through it";
  }
  // Set aside, the link itself moves; what it leads to stays as it was.
  std::string movedTo;
  Message error;
  ASSERT_TRUE(SetOwnFileAside(link, "20261216T093000Z", movedTo, error)) << error;
  EXPECT_EQ(Target(movedTo), dir.File("dangling"));

  // A link planted at the record's name or at its temporary's: replaced, never written through.
  const std::string record = dir.File("last-run.json");
  const std::string temporary = record + "." + std::to_string(CurrentProcessId()) + ".tmp";
  ASSERT_EQ(symlink(victim.c_str(), record.c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), temporary.c_str()), 0);
  ASSERT_TRUE(ReplaceFileContents(record, "{}\n", error)) << error;
  std::string contents;
  ASSERT_EQ(ReadOwnFile(record, 1024, contents, error), OwnFileStatus::kOk) << error;
  EXPECT_EQ(contents, "{}\n");
  ASSERT_EQ(ReadOwnFile(victim, 1024, contents, error), OwnFileStatus::kOk);
  EXPECT_EQ(contents, "kept\n");
  EXPECT_EQ(access(temporary.c_str(), F_OK), -1);
}

TEST(PosixOwnFiles, APipeAtTheNameIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string path = dir.File("last-run.json");
  ASSERT_TRUE(file_owner::ReplaceWithPipe(path));
  std::string contents;
  Message error;
  EXPECT_EQ(ReadOwnFile(path, 1024, contents, error), OwnFileStatus::kNotAFile);
  EXPECT_EQ(AppendLineToFile(path, "x\n", error), OwnFileStatus::kNotAFile);
}

}  // namespace
