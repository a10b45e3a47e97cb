// The history of runs: bounded, appended without losing a line to a concurrent cut, and kept
// whatever state its file is in.
#include "record/run_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_write.h"
#include "platform/own_file.h"
#include "record/run_record_json.h"
#include "record/testing/sample_record.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

RunRecord RunOf(uint32_t pid) {
  RunRecord r = SampleRecord();
  r.pid = pid;
  return r;
}

std::vector<uint32_t> Pids(const std::string& path, size_t* damaged = nullptr) {
  RunHistory history;
  Message error;
  EXPECT_TRUE(ReadRunHistory(path, history, error)) << error;
  if (damaged != nullptr) *damaged = history.damagedLines;
  std::vector<uint32_t> pids;
  for (const RunRecord& r : history.runs) pids.push_back(r.pid);
  return pids;
}

void Add(const std::string& path, uint32_t pid, size_t maxRuns = kHistoryRuns,
         size_t maxBytes = kHistoryBytes, std::string* setAside = nullptr) {
  Message error;
  std::string aside;
  ASSERT_TRUE(AddRunToHistory(path, RunOf(pid), error, aside, maxRuns, maxBytes)) << error;
  if (setAside != nullptr) *setAside = aside;
}

TEST(RunHistory, KeepsTheNewestRunsWithinBothBounds) {
  TempDir dir;
  const std::string path = dir.File("runs.jsonl");
  for (uint32_t pid = 1; pid <= 7; ++pid) Add(path, pid, 5);
  EXPECT_EQ(Pids(path), (std::vector<uint32_t>{3, 4, 5, 6, 7}));
  // The byte bound: two lines' worth keeps two.
  Add(path, 8, 5, RunRecordLine(RunOf(8)).size() * 2 + 1);
  EXPECT_EQ(Pids(path), (std::vector<uint32_t>{7, 8}));
  // No file is an empty history.
  EXPECT_TRUE(Pids(dir.File("none.jsonl")).empty());
}

// Whatever stood at the history's name, the new run is in the history afterwards and the old
// file is kept aside, byte for byte.
TEST(RunHistory, ADamagedOrHostileHistoryIsSetAsideAndTheNewRunKept) {
  const std::string good = RunRecordLine(RunOf(1));
  const struct {
    const char* name;
    std::string contents;  // written as the history, unless `folder`
    bool folder;
    std::vector<uint32_t> expected;  // the runs afterwards
    bool setAside;
  } cases[] = {
      {"cut short", good + good.substr(0, good.size() / 2), false, {1, 9}, true},
      {"garbage line", "garbage\n" + good, false, {1, 9}, true},
      {"deep nesting", std::string(100000, '[') + "\n" + good, false, {1, 9}, true},
      {"not UTF-8", "{\"format\":2,\"version\":\"\xB0\xE6\"}\n" + good, false, {1, 9}, true},
      {"a line of 100 MB", good + std::string(100 << 20, 'x') + "\n", false, {9}, true},
      {"just over the bound", std::string(kHistoryFileLimit + 1, '\n'), false, {9}, true},
      {"a folder", "", true, {9}, true},
      {"empty", "", false, {9}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("runs.jsonl");
    if (c.folder) {
      std::filesystem::create_directory(path);
    } else {
      ASSERT_TRUE(WriteFileBytes(path, c.contents));
    }
    std::string setAside;
    Add(path, 9, kHistoryRuns, kHistoryBytes, &setAside);
    EXPECT_EQ(Pids(path), c.expected);
    EXPECT_EQ(!setAside.empty(), c.setAside);
    if (!setAside.empty() && !c.folder) {
      EXPECT_EQ(std::filesystem::file_size(setAside), c.contents.size()) << "kept as it was";
    }
    if (c.folder) {
      EXPECT_TRUE(std::filesystem::is_directory(setAside));
    }
  }
}

TEST(RunHistory, NoLineIsLostWhileOthersAddAndCut) {
  TempDir dir;
  const std::string path = dir.File("runs.jsonl");
  constexpr uint32_t kThreads = 4;
  constexpr uint32_t kRunsEach = 40;
  constexpr size_t kKept = 60;  // so that most additions also cut the history
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (uint32_t i = 0; i < kRunsEach; ++i) Add(path, 1000 * (t + 1) + i, kKept);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<uint32_t> pids = Pids(path);
  ASSERT_EQ(pids.size(), kKept);
  EXPECT_EQ(std::set<uint32_t>(pids.begin(), pids.end()).size(), kKept) << "no line twice";
  // Each thread's last run was added after all of its others, so it is among the newest.
  for (uint32_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(std::count(pids.begin(), pids.end(), 1000 * (t + 1) + kRunsEach - 1), 1);
  }
}

TEST(RunHistory, ALockFileThatIsNoFileIsSetAsideToo) {
  TempDir dir;
  const std::string path = dir.File("runs.jsonl");
  std::filesystem::create_directory(path + ".lock");
  Add(path, 5);
  EXPECT_EQ(Pids(path), std::vector<uint32_t>{5});
}

}  // namespace
