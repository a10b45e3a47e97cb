#include "local/discovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/registry_file.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

TEST(MacAddress, FirstSixByteAddressInUpperCaseHex) {
  const std::vector<uint8_t> loopback;
  const std::vector<uint8_t> ethernet{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  const std::vector<uint8_t> firewire{1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> wifi{0xab, 0xcd, 0xef, 0x01, 0x02, 0x03};
  std::string mac = "unchanged";
  EXPECT_TRUE(PickMacAddress({loopback, firewire, ethernet, wifi}, mac));
  EXPECT_EQ(mac, "00-1A-2B-3C-4D-5E");
  EXPECT_TRUE(PickMacAddress({wifi}, mac));
  EXPECT_EQ(mac, "AB-CD-EF-01-02-03");

  mac = "unchanged";
  EXPECT_FALSE(PickMacAddress({loopback, firewire}, mac));
  EXPECT_FALSE(PickMacAddress({}, mac));
  EXPECT_EQ(mac, "unchanged");
}

TEST(Memory, GibibytesTruncatedToWholeMebibytes) {
  EXPECT_DOUBLE_EQ(MemoryGibibytes(8469184512u), 7.88671875);
  EXPECT_DOUBLE_EQ(MemoryGibibytes(uint64_t{8} << 30), 8.0);
  EXPECT_DOUBLE_EQ(MemoryGibibytes((uint64_t{1} << 30) + (uint64_t{1} << 20) - 1), 1.0);
  EXPECT_DOUBLE_EQ(MemoryGibibytes((uint64_t{3} << 30) + (uint64_t{512} << 20) + 5), 3.5);
  EXPECT_DOUBLE_EQ(MemoryGibibytes(0), 0.0);
  EXPECT_DOUBLE_EQ(MemoryGibibytes(~uint64_t{0}), 17179869183.0 + 1023.0 / 1024.0);
}

TEST(Memory, CheckedAgainstThisMachine) {
  EXPECT_TRUE(HasEnoughMemory(0));
  EXPECT_TRUE(HasEnoughMemory(0.001));
  EXPECT_FALSE(HasEnoughMemory(1e9));
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScopedRegistryFile::Supported()) GTEST_SKIP() << "needs a registry file";
  }

  void UseKeys(const std::string& keys) {
    ASSERT_TRUE(WriteFileBytes(path_, "Windows Registry Editor Version 5.00\r\n\r\n" + keys));
  }

  // The run's lookup: the primary key, then the secondary key when no directory was found.
  void LookUpClient() {
    ReadAppPathValues(kAppPathKeyPrimary, directory_, code_, machine_, orgcode_);
    if (directory_.empty()) {
      ReadAppPathValues(kAppPathKeySecondary, directory_, code_, machine_, orgcode_);
    }
  }

  TempDir dir_;
  std::string path_ = dir_.File("registry.reg");
  ScopedRegistryFile scoped_{path_};
  std::string directory_, code_, machine_, orgcode_;
};

const char kPrimary[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kvesto.exe]\r\n";
const char kSecondary[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
    "tarnwell.skfp.exe]\r\n";

TEST_F(RegistryTest, OnlySecondKeyPresent) {
  UseKeys(std::string(kSecondary) +
          "\"Path\"=\"/opt/client\"\r\n\"code\"=\"91110000ABCDEFGHIJ\"\r\n"
          "\"machine\"=\"0\"\r\n\"orgcode\"=\"1100\"\r\n");
  ReadAppPathValues(kAppPathKeyPrimary, directory_, code_, machine_, orgcode_);
  EXPECT_EQ(directory_ + code_ + machine_ + orgcode_, "");
  LookUpClient();
  EXPECT_EQ(directory_, "/opt/client");
  EXPECT_EQ(code_, "91110000ABCDEFGHIJ");
  EXPECT_EQ(machine_, "0");
  EXPECT_EQ(orgcode_, "1100");
}

TEST_F(RegistryTest, FirstKeyWithoutPathKeepsItsValuesWhenSecondIsMissing) {
  UseKeys(std::string(kPrimary) + "\"code\"=\"C1\"\r\n\"orgcode\"=\"O1\"\r\n");
  LookUpClient();
  EXPECT_EQ(directory_, "");
  EXPECT_EQ(code_, "C1");
  EXPECT_EQ(machine_, "");
  EXPECT_EQ(orgcode_, "O1");
}

TEST_F(RegistryTest, ValueNamesAreExactAndDataIsReadWhole) {
  const std::string longPath = "/opt/" + std::string(400, 'p');
  UseKeys(std::string(kPrimary) + "\"path\"=\"/lower/case\"\r\n\"code\"=dword:00420041\r\n" +
          kSecondary + "\"Path\"=\"" + longPath + "\"\r\n\"Code\"=\"ignored\"\r\n");
  ReadAppPathValues(kAppPathKeyPrimary, directory_, code_, machine_, orgcode_);
  EXPECT_EQ(directory_, "");  // "path" is not "Path"
  EXPECT_EQ(code_, "AB");     // a DWORD's bytes taken as UTF-16 text
  LookUpClient();
  EXPECT_EQ(directory_, longPath);
  EXPECT_EQ(code_, "");
}

TEST_F(RegistryTest, KeyWithoutValuesEmptiesOutputsAndMissingKeyKeepsThem) {
  directory_ = code_ = machine_ = orgcode_ = "old";
  UseKeys(std::string(kSecondary));
  ReadAppPathValues(kAppPathKeyPrimary, directory_, code_, machine_, orgcode_);
  EXPECT_EQ(directory_ + code_ + machine_ + orgcode_, "oldoldoldold");
  ReadAppPathValues(kAppPathKeySecondary, directory_, code_, machine_, orgcode_);
  EXPECT_EQ(directory_ + code_ + machine_ + orgcode_, "");
}

TEST_F(RegistryTest, SuiteVersion) {
  const std::string key =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvalith]\r\n";
  SuiteVersionText() = "kept";
  UseKeys(std::string(kPrimary));
  EXPECT_EQ(GetSuiteVersion(), 0);  // no uninstall key
  EXPECT_EQ(SuiteVersionText(), "kept");

  UseKeys(key + "\"DisplayName\"=\"Suite\"\r\n");
  EXPECT_EQ(GetSuiteVersion(), 0);
  EXPECT_EQ(SuiteVersionText(), "");

  UseKeys(key + "\"DisplayVersion\"=\"V2.0.45.230601\"\r\n");
  EXPECT_EQ(GetSuiteVersion(), 0);
  EXPECT_EQ(SuiteVersionText(), "V2.0.45.230601");
  SuiteVersionText().clear();
}

}  // namespace
