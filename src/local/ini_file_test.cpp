#include "local/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cloud/testing/log_capture.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

const std::string kTaxNo = "91110000MA01ABCD2X";

class AgreementTest : public ::testing::Test {
 protected:
  std::string ClientDirectory() const { return dir_.path().substr(0, dir_.path().size() - 1); }
  std::string AgreeIni(const std::string& machineFolder) const {
    return dir_.path() + "Bin" + kPathSeparator + kTaxNo + "." + machineFolder + kPathSeparator +
           "agree.ini";
  }
  std::string KpAuthOf(const std::string& contents) {
    EXPECT_TRUE(WriteFileBytes(AgreeIni("0"), contents));
    return ReadKpAuth(ClientDirectory(), kTaxNo, "0");
  }

  TempDir dir_;
};

TEST_F(AgreementTest, AgreedItemsOfContent) {
  struct Case {
    const char* name;
    std::string contents;
    std::string expected;
  } cases[] = {
      {"crlf", "[CONTENT]\r\nQYZQ=1\r\nABC=0\r\n", "QYZQ"},
      {"key order", "[CONTENT]\nZB=1\nAA=1\n", "AA,ZB"},
      {"blanks belong to key and value", "[CONTENT]\nQYZQ = 1\n", "0"},
      {"last line without line feed", "[CONTENT]\nA=0\nX=1", "X"},
      {"first value of a key stays", "[CONTENT]\nK=0\nK=1\n", "0"},
      {"across repeated headers", "[CONTENT]\nK=0\n[OTHER]\nM=1\n[CONTENT]\nK=1\nL=1\n", "L"},
      {"other sections ignored", "[OTHER]\nA=1\n", "0"},
      {"before any section", "A=1\n[CONTENT]\n", "0"},
      {"no comment syntax", "[CONTENT]\n;x=1\n", ";x"},
      {"section and key on one line", "[CONTENT]B=1\n", "[CONTENT]B"},
      {"text after NUL ignored", std::string("[CONTENT]\nA=1\n\0B=1\n", 19), "A"},
      {"value with more after 1", "[CONTENT]\nA=1 \nB=11\nC=1\r\r\n", "C"},
      {"empty file", "", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(KpAuthOf(c.contents), c.expected) << c.name;
}

TEST_F(AgreementTest, WholeFileIsReadBeyond2047Bytes) {
  std::string contents = "[CONTENT]\r\n";
  for (int i = 0; contents.size() < 3000; ++i) contents += "PAD" + std::to_string(i) + "=0\r\n";
  ASSERT_GT(contents.size(), 2047u);
  contents += "LATE=1\r\n";
  EXPECT_EQ(KpAuthOf(contents), "LATE");
}

TEST_F(AgreementTest, FileOverTheBoundIsUnreadableAndLogged) {
  const std::string agreed = "[CONTENT]\r\nLATE=1\r\n";
  EXPECT_EQ(KpAuthOf(agreed + std::string(kIniFileLimit - agreed.size(), ';')), "LATE");
  LogCapture log;
  EXPECT_EQ(KpAuthOf(agreed + std::string(kIniFileLimit - agreed.size() + 1, ';')), "0");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find(AgreeIni("0")), std::string::npos) << log.lines()[0];
}

TEST_F(AgreementTest, LinkToAnEndlessDeviceIsUnreadable) {
  if (kPathSeparator != '/') GTEST_SKIP() << "a device link is a Linux fixture";
  ASSERT_TRUE(WriteFileBytes(AgreeIni("0"), ""));
  std::filesystem::remove(AgreeIni("0"));
  std::filesystem::create_symlink("/dev/zero", AgreeIni("0"));
  EXPECT_EQ(ReadKpAuth(ClientDirectory(), kTaxNo, "0"), "0");
}

TEST_F(AgreementTest, FolderIsNamedWithTheDecimalMachineNumber) {
  ASSERT_TRUE(WriteFileBytes(AgreeIni("00"), "[CONTENT]\nA=1\n"));
  EXPECT_EQ(ReadKpAuth(ClientDirectory(), kTaxNo, "0"), "0");
  EXPECT_EQ(ReadKpAuth(ClientDirectory(), kTaxNo, "00"), "A");
  EXPECT_EQ(ReadKpAuth(dir_.File("absent"), kTaxNo, "0"), "0");
}

TEST(IniFile, KeepsTextAsWrittenAndKeepsSectionsAlreadyHeld) {
  TempDir dir;
  IniFile ini;
  EXPECT_FALSE(ini.Load(dir.File("absent.ini")));
  ASSERT_TRUE(WriteFileBytes(dir.File("empty.ini"), ""));
  EXPECT_FALSE(ini.Load(dir.File("empty.ini")));
  EXPECT_TRUE(ini.sections().empty());

  ASSERT_TRUE(WriteFileBytes(dir.File("a.ini"), "[ S ]\r\n k = v \r\nempty=\n=x\n[]\nlost=1\n"));
  ASSERT_TRUE(ini.Load(dir.File("a.ini")));
  ASSERT_EQ(ini.sections().size(), 1u);
  const IniFile::Section& s = ini.sections().at(" S ");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s.at(" k "), " v \r");

  ASSERT_TRUE(WriteFileBytes(dir.File("b.ini"), "[ S ]\nnew=1\n[T]\nt=2\n"));
  ASSERT_TRUE(ini.Load(dir.File("b.ini")));
  EXPECT_EQ(ini.sections().at(" S ").size(), 1u);  // not replaced, not merged
  EXPECT_EQ(ini.sections().at("T").at("t"), "2");
}

}  // namespace
