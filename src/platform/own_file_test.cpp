// The agent's own files, the same on both systems: replaced in one step, appended line by line,
// read, set aside and locked without following what stands at their names.
#include "platform/own_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/directory.h"
#include "platform/file_write.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

std::vector<std::string> Names(const std::string& folder) {
  std::vector<DirectoryEntry> entries;
  EXPECT_TRUE(ListDirectory(folder, entries));
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) {
    if (entry.name != "." && entry.name != "..") names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Read(const std::string& path) {
  std::string contents;
  Message error;
  EXPECT_EQ(ReadOwnFile(path, 1 << 20, contents, error), OwnFileStatus::kOk) << error;
  return contents;
}

TEST(OwnFiles, ReplaceSwapsTheWholeFileWhateverStandsAtTheTemporaryName) {
  TempDir dir;
  const std::string path = dir.File("record.json");
  Message error;
  ASSERT_TRUE(ReplaceFileContents(path, "first, and longer than the second", error)) << error;
  ASSERT_TRUE(ReplaceFileContents(path, "second", error)) << error;
  EXPECT_EQ(Read(path), "second");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"record.json"});

  // A file left at the temporary's name by a process of the same id goes; a new file takes it.
  const std::string temporary = path + "." + std::to_string(CurrentProcessId()) + ".tmp";
  ASSERT_TRUE(WriteFileBytes(temporary, "left over, and longer than the record"));
  ASSERT_TRUE(ReplaceFileContents(path, "third", error)) << error;
  EXPECT_EQ(Read(path), "third");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"record.json"});

  // A folder that does not exist: an error, and nothing is left behind.
  EXPECT_FALSE(ReplaceFileContents(dir.File("missing") + kPathSeparator + "x.json", "x", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"record.json"});
}

TEST(OwnFiles, AnAppendedLineAlwaysStartsOnANewLine) {
  TempDir dir;
  const std::string path = dir.File("runs.jsonl");
  Message error;
  ASSERT_EQ(AppendLineToFile(path, "one\n", error), OwnFileStatus::kOk) << error;
  ASSERT_TRUE(WriteFileBytes(path, Read(path) + "cut sho"));  // an append cut short by a crash
  ASSERT_EQ(AppendLineToFile(path, "two\n", error), OwnFileStatus::kOk) << error;
  ASSERT_EQ(AppendLineToFile(path, "three\n", error), OwnFileStatus::kOk) << error;
  EXPECT_EQ(Read(path), "one\ncut sho\ntwo\nthree\n");

  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_EQ(AppendLineToFile(dir.File("folder"), "x\n", error), OwnFileStatus::kNotAFile);
  EXPECT_EQ(AppendLineToFile(dir.File("missing") + kPathSeparator + "x", "x\n", error),
            OwnFileStatus::kFailed);
}

TEST(OwnFiles, ReadTellsMissingTooLargeAndNoFileApart) {
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("small"), std::string("a\0b", 3)));
  ASSERT_TRUE(WriteFileBytes(dir.File("large"), std::string(65, 'x')));
  std::filesystem::create_directory(dir.File("folder"));
  const struct {
    const char* name;
    OwnFileStatus status;
    const char* error;
  } cases[] = {
      {"small", OwnFileStatus::kOk, ""},
      {"absent", OwnFileStatus::kMissing, "missing"},
      {"large", OwnFileStatus::kTooLarge, "larger than 64 bytes"},
      {"folder", OwnFileStatus::kNotAFile, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string contents = "stale";
    Message error;
    EXPECT_EQ(ReadOwnFile(dir.File(c.name), 64, contents, error), c.status);
    EXPECT_EQ(error.English(), c.error);
    EXPECT_EQ(contents, c.status == OwnFileStatus::kOk ? std::string("a\0b", 3) : "stale");
  }
}

TEST(OwnFiles, ASetAsideFileIsKeptUnderANewNameWithTheNewestCopies) {
  TempDir dir;
  const std::string path = dir.File("last-run.json");
  std::vector<std::string> expected;
  for (size_t i = 0; i < kKeptSetAsideCopies + 2; ++i) {
    ASSERT_TRUE(WriteFileBytes(path, "damaged " + std::to_string(i)));
    std::string movedTo;
    Message error;
    // One stamp for all: the later copies get "-02", "-03", ...
    ASSERT_TRUE(SetOwnFileAside(path, "20261216T093000Z", movedTo, error)) << error;
    EXPECT_EQ(Read(movedTo), "damaged " + std::to_string(i));
    EXPECT_FALSE(OwnFileNameTaken(path));
  }
  // The stamps sort as they were made; the oldest two copies went.
  const std::vector<std::string> names = Names(dir.path());
  ASSERT_EQ(names.size(), kKeptSetAsideCopies);
  EXPECT_EQ(names.front(), "last-run.json.damaged-20261216T093000Z-03");
  EXPECT_EQ(names.back(), "last-run.json.damaged-20261216T093000Z-07");

  std::string movedTo;
  Message error;
  EXPECT_FALSE(SetOwnFileAside(dir.File("absent"), "20261216T093000Z", movedTo, error));
}

TEST(OwnFiles, TheLockKeepsASecondHolderWaitingUntilTheFirstLetsGo) {
  TempDir dir;
  const std::string path = dir.File("runs.jsonl.lock");
  auto first = std::make_unique<OwnFileLock>();
  Message error;
  ASSERT_TRUE(first->Lock(path, error)) << error;
  std::atomic<bool> locked{false};
  std::thread second([&] {
    OwnFileLock lock;
    Message threadError;
    EXPECT_TRUE(lock.Lock(path, threadError)) << threadError;
    locked = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(locked) << "the second lock must wait";
  first.reset();
  second.join();
  EXPECT_TRUE(locked);

  std::filesystem::create_directory(dir.File("folder.lock"));
  OwnFileLock refused;
  OwnFileStatus status = OwnFileStatus::kOk;
  EXPECT_FALSE(refused.Lock(dir.File("folder.lock"), error, &status));
  EXPECT_EQ(status, OwnFileStatus::kNotAFile);
}

}  // namespace
