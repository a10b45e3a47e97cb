#include "local/taxpayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

const std::string kTax15 = "ABCDEFGHIJ12345";
const std::string kTax17 = "12345678901234567";
const std::string kTax18 = "91110000MA01ABCD2X";
const std::string kTax20 = "ABCDEFGHIJ0123456789";

class TaxpayerTest : public ::testing::Test {
 protected:
  std::string Bin() const { return dir_.path() + "Bin"; }
  void MakeFolder(const std::string& name) {
    std::filesystem::create_directories(Bin() + kPathSeparator + name);
  }
  // The client directory without a trailing separator, as the registry gives it.
  std::string ClientDirectory() const { return dir_.path().substr(0, dir_.path().size() - 1); }

  TempDir dir_;
};

TEST_F(TaxpayerTest, QualifyingFoldersInListingOrder) {
  struct Taxpayer {
    std::string taxNo;
    int machineNo;
  };
  // Folder name -> the entry it gives.
  const std::map<std::string, Taxpayer> accepted = {
      {kTax18 + ".0", {kTax18, 0}},        {kTax18 + ".1", {kTax18, 1}},
      {kTax15 + ".0", {kTax15, 0}},        {kTax17 + ".00", {kTax17, 0}},
      {kTax20 + "..2", {kTax20, 2}},       {kTax20 + ".-3", {kTax20, -3}},
      {kTax18 + ".+7", {kTax18, 7}},       {kTax15 + ".2E3", {kTax15, 2}},
      {"." + kTax17 + ".5.", {kTax17, 5}}, {kTax15 + ".99999999999", {kTax15, 2147483647}},
  };
  const std::vector<std::string> skipped = {
      "ABCDEFGHIJ123456.0",     // 16 characters
      "ABCDEFGHIJ123456789.0",  // 19 characters
      "abcdefghij12345.0",      // lower case
      kTax18,                   // no machine part
      kTax18 + ".0.1",          // three parts
      kTax18 + ".x",
      kTax18 + ".1.5",
      kTax18 + ". 1",
      "税号" + kTax18 + ".1",
  };
  for (const auto& folder : accepted) MakeFolder(folder.first);
  for (const std::string& folder : skipped) MakeFolder(folder);
  ASSERT_TRUE(WriteFileBytes(Bin() + kPathSeparator + kTax20 + ".9", "a file, not a folder"));

  std::vector<std::string> listing;
  ListSubdirectories(Bin(), listing);
  ASSERT_EQ(listing.size(), accepted.size() + skipped.size());

  Json::Value taxpayers = EnumerateTaxpayers(ClientDirectory());
  ASSERT_TRUE(taxpayers.isArray());
  ASSERT_EQ(taxpayers.size(), accepted.size());
  Json::ArrayIndex index = 0;
  for (const std::string& folder : listing) {
    auto expected = accepted.find(folder);
    if (expected == accepted.end()) continue;
    const Json::Value& entry = taxpayers[index++];
    ASSERT_EQ(entry.getMemberNames(), (std::vector<std::string>{"cTaxNo", "iMachineNo"}));
    EXPECT_EQ(entry["cTaxNo"].asString(), expected->second.taxNo) << folder;
    ASSERT_TRUE(entry["iMachineNo"].isInt()) << folder;
    EXPECT_EQ(entry["iMachineNo"].asInt(), expected->second.machineNo) << folder;
  }
}

TEST_F(TaxpayerTest, NoQualifyingFolderGivesNull) {
  EXPECT_TRUE(EnumerateTaxpayers(ClientDirectory()).isNull());  // no Bin
  EXPECT_TRUE(EnumerateTaxpayers(dir_.File("absent")).isNull());
  std::filesystem::create_directory(Bin());
  EXPECT_TRUE(EnumerateTaxpayers(ClientDirectory()).isNull());  // empty Bin
  MakeFolder("Logs");
  ASSERT_TRUE(WriteFileBytes(Bin() + kPathSeparator + kTax18 + ".0", ""));
  EXPECT_TRUE(EnumerateTaxpayers(ClientDirectory()).isNull());
}

// Without a registered client the folder is empty, and "<empty>" + "Bin" would be the Bin folder
// at the root, which any account may create.
TEST(Taxpayers, EmptyClientFolderFindsNoneEvenWithABinFolderAtTheRoot) {
  namespace fs = std::filesystem;
  const std::string rootBin = std::string(1, kPathSeparator) + "Bin";
  std::error_code error;
  if (fs::exists(rootBin, error)) GTEST_SKIP() << rootBin << " exists on this machine";
  if (!fs::create_directories(rootBin + kPathSeparator + kTax18 + ".0", error)) {
    GTEST_SKIP() << "cannot create " << rootBin << ": " << error.message();
  }
  const Json::Value taxpayers = EnumerateTaxpayers("");
  fs::remove_all(rootBin, error);
  EXPECT_TRUE(taxpayers.isNull()) << taxpayers.toStyledString();
}

TEST_F(TaxpayerTest, ListSubdirectoriesAppendsFolderNamesOnly) {
  MakeFolder("one");
  MakeFolder(".hidden");
  ASSERT_TRUE(WriteFileBytes(Bin() + kPathSeparator + "file", ""));
  std::vector<std::string> names{"kept"};
  ListSubdirectories(Bin(), names);
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept", ".hidden", "one"}));
  ListSubdirectories(dir_.File("absent"), names);
  EXPECT_EQ(names.size(), 3u);
}

}  // namespace
