#include "platform/file_read.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testsupport/file_owner.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

TEST(PosixFiles, TrustIsJudgedOnOwnerAndModeOfTheFileALinkLeadsTo) {
  TempDir dir;
  const std::string path = dir.File("settings.ini");
  ASSERT_TRUE(WriteFileBytes(path, "[DEPLOY]\n"));
  // The package reads its files through links, whose own mode is 0777.
  const std::string link = dir.File("link.ini");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  const bool root = file_owner::RunningAsRoot();
  struct {
    bool otherOwner;
    mode_t mode;
    FileTrust trust;
    const char* problem;  // part of the reason, or nullptr when the file passes
  } cases[] = {
      {false, 0600, FileTrust::kPrivate, nullptr},
      {false, 0400, FileTrust::kPrivate, nullptr},
      {false, 0640, FileTrust::kPrivate, "group or others have access (mode 0640; chmod 600)"},
      {false, 0604, FileTrust::kPrivate, "group or others have access (mode 0604"},
      {false, 0620, FileTrust::kPrivate, "group or others have access (mode 0620"},
      {true, 0600, FileTrust::kPrivate, ", not by the agent's account"},
      {false, 0644, FileTrust::kNoOtherWriterOnLinux, nullptr},
      {false, 0664, FileTrust::kNoOtherWriterOnLinux,
       "group or others can write it (mode 0664; chmod go-w)"},
      {false, 0646, FileTrust::kNoOtherWriterOnLinux, "group or others can write it (mode 0646"},
      {true, 0644, FileTrust::kNoOtherWriterOnLinux,
       "(uid 65534), neither the agent's account nor root"},
      {true, 0666, FileTrust::kAny, nullptr},
  };
  for (const auto& c : cases) {
    if (c.otherOwner && !root) continue;  // only root can give a file away
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.otherOwner ? " other" : " own"));
    if (c.otherOwner) {
      ASSERT_TRUE(file_owner::GiveToAnotherAccount(path));
    } else {
      ASSERT_EQ(chown(path.c_str(), geteuid(), getegid()), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    for (const std::string& name : {path, link}) {
      Message reason = Message::Verbatim("stale");
      std::string contents;
      const bool read = ReadBoundedFile(name, kIniFileLimit, contents, c.trust, &reason);
      EXPECT_EQ(ExamineFile(name, kIniFileLimit, c.trust, nullptr), read);
      if (c.problem == nullptr) {
        EXPECT_TRUE(read) << reason;
        EXPECT_EQ(contents, "[DEPLOY]\n");
        EXPECT_EQ(reason.English(), "");
      } else {
        EXPECT_FALSE(read);
        EXPECT_NE(reason.English().find(c.problem), std::string::npos) << reason;
      }
    }
  }
}

TEST(PosixFiles, RealPathFollowsLinksEvenToAMissingFile) {
  TempDir dir;
  const std::string real = std::filesystem::canonical(dir.path()).string() + "/";
  std::filesystem::create_directories(dir.File("etc"));
  std::filesystem::create_directories(dir.File("lib"));
  ASSERT_TRUE(WriteFileBytes(dir.File("etc/present.ini"), "x"));
  // Relative links, as an administrator may make them (the package's are absolute).
  ASSERT_EQ(symlink("../etc/present.ini", dir.File("lib/present.ini").c_str()), 0);
  ASSERT_EQ(symlink("../etc/absent.ini", dir.File("lib/absent.ini").c_str()), 0);
  EXPECT_EQ(RealFilePath(dir.File("lib/present.ini")), real + "etc/present.ini");
  EXPECT_EQ(RealFilePath(dir.File("lib/absent.ini")), real + "etc/absent.ini");
  EXPECT_EQ(RealFilePath(dir.File("lib/plain-absent.ini")), real + "lib/plain-absent.ini");
  EXPECT_EQ(RealFilePath("/no/such/folder/x.ini"), "/no/such/folder/x.ini");
}

TEST(PosixFiles, BoundedReadRefusesDevicesAndPipesWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(symlink("/dev/zero", dir.File("zero-link").c_str()), 0);
  ASSERT_TRUE(file_owner::ReplaceWithPipe(dir.File("pipe")));
  ASSERT_TRUE(WriteFileBytes(dir.File("target"), "[CONTENT]\n"));
  ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("file-link").c_str()), 0);
  std::string contents;
  EXPECT_FALSE(ReadBoundedFile(dir.File("zero-link"), kIniFileLimit, contents));
  EXPECT_FALSE(ReadBoundedFile(dir.File("pipe"), kIniFileLimit, contents));
  EXPECT_FALSE(ReadBoundedFile("/dev/null", kIniFileLimit, contents));
  ASSERT_TRUE(ReadBoundedFile(dir.File("file-link"), kIniFileLimit, contents));
  EXPECT_EQ(contents, "[CONTENT]\n");
}

// A root agent that opened a terminal planted as agree.ini would take it as its controlling
// terminal: whoever holds the other end could then stop the run with ^C or by hanging up.
TEST(PosixFiles, ATerminalInPlaceOfAFileNeverBecomesTheControllingTerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  TempDir dir;
  const std::string agreement = dir.File("agree.ini");
  ASSERT_EQ(symlink(ptsname(master), agreement.c_str()), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A new session without a terminal, as a service starts: the first terminal it opens without
    // O_NOCTTY becomes its controlling terminal.
    if (setsid() < 0) _exit(10);
    std::string contents;
    Message reason;
    const bool read = ReadBoundedFile(agreement, kIniFileLimit, contents, FileTrust::kAny, &reason);
    const bool controlling = open("/dev/tty", O_RDONLY | O_NOCTTY) >= 0;
    _exit(read ? 11 : controlling ? 12 : reason.English() != "not a regular file" ? 13 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "11: read, 12: became the controlling terminal, "
                                       "13: another reason";
}

}  // namespace
