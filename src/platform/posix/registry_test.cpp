#include "platform/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_read.h"
#include "testsupport/registry_file.h"
#include "testsupport/temp_dir.h"
#include "testsupport/write_file.h"

namespace {

const char kKey[] = "SOFTWARE\\Vendor\\App";

class RegistryFileTest : public ::testing::Test {
 protected:
  void Use(const std::string& bytes) { ASSERT_TRUE(WriteFileBytes(path_, bytes)); }

  std::vector<RegistryValue> Wide(const std::string& key = kKey,
                                  RegistryStatus expected = RegistryStatus::kOk) {
    std::vector<RegistryValue> values;
    EXPECT_EQ(ReadRegistryValuesWide(key, values), expected);
    return values;
  }

  TempDir dir_;
  std::string path_ = dir_.File("machine.reg");
  ScopedRegistryFile scoped_{path_};
};

std::string Utf16LeWithBom(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

TEST_F(RegistryFileTest, StringValuesWithEscapesDefaultValueAndOrder) {
  Use("Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; exported\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\r\n"
      "@=\"default\"\r\n"
      "\"Path\"=\"C:\\\\Program Files\\\\App\"\r\n"
      "\"quoted\"=\"say \\\"hi\\\" = ok\"\r\n"
      "\"na\\\"me\"=\"\"\r\n"
      "\"中文\"=\"税务\"\r\n");
  std::vector<RegistryValue> values = Wide();
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0].name, "");
  EXPECT_EQ(values[0].data, "default");
  EXPECT_EQ(values[1].name, "Path");
  EXPECT_EQ(values[1].data, "C:\\Program Files\\App");
  EXPECT_EQ(values[2].data, "say \"hi\" = ok");
  EXPECT_EQ(values[3].name, "na\"me");
  EXPECT_EQ(values[3].data, "");
  EXPECT_EQ(values[4].name, "中文");
  EXPECT_EQ(values[4].data, "税务");
}

TEST_F(RegistryFileTest, KeysCompareWithoutCaseAndParentsExist) {
  Use("Windows Registry Editor Version 5.00\n"
      "[hkey_local_machine\\software\\VENDOR\\app]\n"
      "\"v\"=\"1\"\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Vendor\\Other]\n"
      "\"v\"=\"2\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Empty]\n");
  ASSERT_EQ(Wide().size(), 1u);
  EXPECT_TRUE(Wide("SOFTWARE\\Vendor").empty());                 // parent of a stored key
  EXPECT_TRUE(Wide("SOFTWARE\\Vendor\\Empty").empty());          // opens, no values
  Wide("SOFTWARE\\Vendor\\Other", RegistryStatus::kOpenFailed);  // another root
  Wide("SOFTWARE\\Vend", RegistryStatus::kOpenFailed);           // not a whole component
  Wide("SOFTWARE\\Vendor\\App\\Sub", RegistryStatus::kOpenFailed);
}

TEST_F(RegistryFileTest, RepeatedKeysMergeAndValueNamesReplaceWithoutCase) {
  Use("Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\n"
      "\"Path\"=\"first\"\n"
      "\"gone\"=\"x\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\n"
      "\"path\"=\"second\"\n"
      "\"gone\"=-\n"
      "\"code\"=\"c\"\n");
  std::vector<RegistryValue> values = Wide();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, "Path");
  EXPECT_EQ(values[0].data, "second");
  EXPECT_EQ(values[1].name, "code");
}

TEST_F(RegistryFileTest, BinaryTypesAreTakenAsUtf16ByStoredLength) {
  Use("Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\n"
      "\"dword\"=dword:00420041\n"
      "\"expand\"=hex(2):25,00,54,00,\\\n"
      "  4d,00,50,00,25,00,00,00\n"
      "\"multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
      "\"odd\"=hex:41,00,42\n"
      "\"unterminated\"=hex:43,00,44,00\n");
  std::vector<RegistryValue> values = Wide();
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0].data, "AB");     // the DWORD's four bytes as two units, no terminator read
  EXPECT_EQ(values[1].data, "%TMP%");  // not expanded
  EXPECT_EQ(values[2].data, "a");      // cut at the first NUL unit
  EXPECT_EQ(values[3].data, "AB");     // odd last byte is a unit with high byte 0
  EXPECT_EQ(values[4].data, "CD");

  std::vector<RegistryValue> narrow;
  ASSERT_EQ(ReadRegistryValuesNarrow(kKey, narrow), RegistryStatus::kOk);
  ASSERT_EQ(narrow.size(), 5u);
  EXPECT_EQ(narrow[0].data, std::string("\x41\x00\x42\x00", 4));  // stored bytes
  EXPECT_EQ(narrow[1].data, "%TMP%");
  EXPECT_EQ(narrow[2].data, "a");
  EXPECT_EQ(narrow[3].data, std::string("\x41\x00\x42", 3));
}

TEST_F(RegistryFileTest, Utf16FileAndLongValuesReadWhole) {
  std::u16string longText(1000, u'x');
  longText += u"尾";
  std::u16string longName(300, u'n');
  Use(
      Utf16LeWithBom(u"Windows Registry Editor Version 5.00\r\n"
                     u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\r\n"
                     u"\"Path\"=\"" +
                     longText +
                     u"\"\r\n"
                     u"\"" +
                     longName + u"\"=\"开票\"\r\n"));
  std::vector<RegistryValue> values = Wide();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].data, std::string(1000, 'x') + "尾");
  EXPECT_EQ(values[1].name, std::string(300, 'n'));
  EXPECT_EQ(values[1].data, "开票");
}

TEST_F(RegistryFileTest, Regedit4TextTypesAreNarrowBytes) {
  Use("REGEDIT4\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\n"
      "\"expand\"=hex(2):25,54,4d,50,25,00\n"
      "\"s\"=\"plain\"\n");
  std::vector<RegistryValue> values = Wide();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].data, "%TMP%");
  EXPECT_EQ(values[1].data, "plain");
}

TEST_F(RegistryFileTest, MalformedLinesAreSkipped) {
  Use("Windows Registry Editor Version 5.00\n"
      "\"orphan\"=\"before any key\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\n"
      "\"unclosed=\"x\"\n"
      "\"bad\"=dword:xyz\n"
      "\"bad2\"=hex:4\n"
      "\"ok\"=\"1\"\n");
  std::vector<RegistryValue> values = Wide();
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "ok");
}

TEST_F(RegistryFileTest, MissingOrForeignFileOpensNothing) {
  std::vector<RegistryValue> values{{"kept", "kept"}};
  EXPECT_EQ(ReadRegistryValuesWide(kKey, values), RegistryStatus::kOpenFailed);  // no file yet
  Use("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\n\"v\"=\"1\"\n");             // no header
  EXPECT_EQ(ReadRegistryValuesWide(kKey, values), RegistryStatus::kOpenFailed);
  EXPECT_EQ(ReadRegistryValuesNarrow(kKey, values), RegistryStatus::kOpenFailed);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "kept");
}

TEST_F(RegistryFileTest, FileOverTheBoundOpensNothing) {
  const std::string key =
      "Windows Registry Editor Version "
      "5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\n\"v\"=\"1\"\n";
  Use(key + std::string(kRegistryFileLimit - key.size(), ';'));
  EXPECT_EQ(Wide().size(), 1u);
  Use(key + std::string(kRegistryFileLimit - key.size() + 1, ';'));
  Wide(kKey, RegistryStatus::kOpenFailed);
}

}  // namespace
