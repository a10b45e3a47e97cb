#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr uid_t kNobody = 65534;

// The exit code of `child` run in a forked process.
int RunInChild(const std::function<int()>& child) {
  pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The result of AcquireInstanceGuard(name) in a forked child, as its exit code.
int AcquireInChild(const std::string& name) {
  return RunInChild([&] { return static_cast<int>(AcquireInstanceGuard(name)); });
}

bool BecomeNobody() { return setgid(kNobody) == 0 && setuid(kNobody) == 0; }

std::string UniqueName(const char* tag) {
  return std::string("Global\\QuillmarkTest") + tag + std::to_string(getpid());
}

TEST(InstanceGuard, SecondProcessSeesTheHolder) {
  const std::string name = UniqueName("Held");
  ASSERT_EQ(AcquireInstanceGuard(name), InstanceGuardResult::kAcquired);
  EXPECT_EQ(AcquireInChild(name), static_cast<int>(InstanceGuardResult::kAlreadyRunning));
  EXPECT_EQ(AcquireInstanceGuard(name), InstanceGuardResult::kAlreadyRunning);
}

TEST(InstanceGuard, ReleasedWhenTheHolderEnds) {
  const std::string name = UniqueName("Released");
  EXPECT_EQ(AcquireInChild(name), static_cast<int>(InstanceGuardResult::kAcquired));
  EXPECT_EQ(AcquireInstanceGuard(name), InstanceGuardResult::kAcquired);
}

// A system install runs as root: no other account may hold its guard and so stop every run, and
// a folder another account controls makes the guard fail with a reason, never pass silently. One
// test, as both parts use the folder of the same second account.
TEST(InstanceGuard, OtherAccountsCannotHoldOrPlantTheGuard) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second account";
  namespace fs = std::filesystem;
  const std::string otherFolder = "/tmp/quillmark-" + std::to_string(kNobody);
  std::error_code error;
  if (fs::exists(otherFolder, error)) GTEST_SKIP() << otherFolder << " exists on this machine";

  const std::string name = UniqueName("Foreign");
  struct stat folder;
  const bool folderWasThere = stat("/run/quillmark", &folder) == 0;
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // The other account takes a guard of that name and keeps it until told to end.
    char byte = BecomeNobody() && AcquireInstanceGuard(name) == InstanceGuardResult::kAcquired;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    if (read(release[0], &byte, 1) < 0) _exit(1);
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  char heldByOther = 0;
  ASSERT_EQ(read(ready[0], &heldByOther, 1), 1);
  const InstanceGuardResult result = AcquireInstanceGuard(name);
  char done = 0;
  EXPECT_EQ(write(release[1], &done, 1), 1);
  waitpid(pid, nullptr, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  fs::remove_all(otherFolder, error);

  EXPECT_TRUE(heldByOther) << "the other account keeps a guard of its own";
  EXPECT_EQ(result, InstanceGuardResult::kAcquired);
  // Only root can reach the guard file: root's folder that nobody else may write (made 0700 by
  // the agent; one an administrator made before may be open to read) and a file only root may
  // open, as an flock needs no more than a descriptor open to read.
  ASSERT_EQ(stat("/run/quillmark", &folder), 0);
  EXPECT_EQ(folder.st_uid, 0u);
  EXPECT_EQ(folder.st_mode & (S_IWGRP | S_IWOTH), 0u);
  if (!folderWasThere) EXPECT_EQ(folder.st_mode & 07777, 0700u);
  struct stat guard;
  std::string guardFile = "/run/quillmark/" + name + ".lock";
  guardFile[guardFile.find('\\')] = '_';
  ASSERT_EQ(stat(guardFile.c_str(), &guard), 0);
  EXPECT_EQ(guard.st_uid, 0u);
  EXPECT_EQ(guard.st_mode & 07777, 0600u);

  // The other account's folder, planted by someone else (here root) and open to all.
  ASSERT_TRUE(fs::create_directory(otherFolder));
  fs::permissions(otherFolder, fs::perms::all, error);
  const int code = RunInChild([&] {
    if (!BecomeNobody()) return 99;
    std::string failure;
    const InstanceGuardResult planted = AcquireInstanceGuard(UniqueName("Planted"), &failure);
    if (planted != InstanceGuardResult::kFailed) return 10 + static_cast<int>(planted);
    return failure.find(otherFolder) != std::string::npos ? 0 : 20;
  });
  fs::remove_all(otherFolder, error);
  EXPECT_EQ(code, 0) << "10+: the guard was not refused; 20: the reason names no folder";
}

}  // namespace
