#include "platform/registry.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/win32/testing/win32_test_support.h"

namespace {

const std::wstring kAppPaths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::map<std::string, std::string> ByName(const std::vector<RegistryValue>& values) {
  std::map<std::string, std::string> map;
  for (const RegistryValue& value : values) map[value.name] = value.data;
  return map;
}

std::string Narrow(const std::wstring& path) { return Ansi(path); }

TEST(Registry, AppPathsValuesArriveInTheAnsiCodePage) {
  RegistryFixtureKey key(kAppPaths + L"qmtest-client.exe");
  key.SetText(L"Path", L"C:\\税务\\开票软件");
  key.SetText(L"code", L"91110000MA01ABCD2X");
  key.SetText(L"orgcode", L"");
  std::vector<RegistryValue> values;
  ASSERT_EQ(ReadRegistryValuesWide(Narrow(kAppPaths + L"qmtest-client.exe"), values),
            RegistryStatus::kOk);
  auto byName = ByName(values);
  EXPECT_EQ(values.size(), 3u);
  // In the ANSI code page of the target machines (936): GBK bytes.
  EXPECT_EQ(byName["Path"], "C:\\\xCB\xB0\xCE\xF1\\\xBF\xAA\xC6\xB1\xC8\xED\xBC\xFE");
  EXPECT_EQ(byName["code"], "91110000MA01ABCD2X");
  EXPECT_EQ(byName["orgcode"], "");
}

TEST(Registry, KeyWithoutValuesGivesAnEmptyList) {
  RegistryFixtureKey key(kAppPaths + L"qmtest-empty.exe");
  std::vector<RegistryValue> values(1, RegistryValue{"old", "old"});
  ASSERT_EQ(ReadRegistryValuesWide(Narrow(kAppPaths + L"qmtest-empty.exe"), values),
            RegistryStatus::kOk);
  EXPECT_TRUE(values.empty());
}

TEST(Registry, NamesAndDataOfAnyLengthAreReadWhole) {
  RegistryFixtureKey key(L"SOFTWARE\\QuillmarkTest");
  std::wstring longName(300, L'n');
  std::wstring longData = std::wstring(5000, L'd') + L"末";
  key.SetText(L"a", L"short");
  key.SetText(longName, longData);
  for (auto read : {ReadRegistryValuesWide, ReadRegistryValuesNarrow}) {
    std::vector<RegistryValue> values;
    ASSERT_EQ(read("SOFTWARE\\QuillmarkTest", values), RegistryStatus::kOk);
    auto byName = ByName(values);
    EXPECT_EQ(byName["a"], "short");
    EXPECT_EQ(byName[Ansi(longName)], Ansi(longData));
  }
}

// Data is taken by its stored length: no terminator is needed and nothing behind it is read.
TEST(Registry, WideReaderTakesStoredBytesAsUtf16) {
  RegistryFixtureKey key(L"SOFTWARE\\QuillmarkTest");
  key.SetRaw(L"unterminated", REG_SZ, std::string("a\0b\0c\0", 6));
  key.SetRaw(L"inner nul", REG_SZ, std::string("a\0\0\0b\0\0\0", 8));
  key.SetRaw(L"dword", REG_DWORD, std::string("A\0B\0", 4));
  key.SetRaw(L"odd binary", REG_BINARY, std::string("A\0B", 3));
  key.SetRaw(L"expand", REG_EXPAND_SZ, std::string("%\0X\0%\0\0\0", 8));
  key.SetRaw(L"empty", REG_BINARY, std::string());
  std::vector<RegistryValue> values;
  ASSERT_EQ(ReadRegistryValuesWide("SOFTWARE\\QuillmarkTest", values), RegistryStatus::kOk);
  auto byName = ByName(values);
  EXPECT_EQ(byName["unterminated"], "abc");
  EXPECT_EQ(byName["inner nul"], "a");
  EXPECT_EQ(byName["dword"], "AB");
  EXPECT_EQ(byName["odd binary"], "AB");
  EXPECT_EQ(byName["expand"], "%X%");
  EXPECT_EQ(byName["empty"], "");
  EXPECT_EQ(values.size(), 6u);
}

TEST(Registry, NarrowReaderCutsTextAtNulAndKeepsOtherBytes) {
  RegistryFixtureKey key(kUninstall + L"QuillmarkTestSuite");
  key.SetText(L"DisplayVersion", L"V2.0.50.230601 版");
  key.SetRaw(L"multi", REG_MULTI_SZ, std::string("x\0\0\0y\0\0\0\0\0", 10));
  key.SetRaw(L"binary", REG_BINARY, std::string("\x01\x00\x02", 3));
  key.SetRaw(L"dword", REG_DWORD, std::string("\x05\x00\x00\x00", 4));
  std::vector<RegistryValue> values;
  ASSERT_EQ(ReadRegistryValuesNarrow(Narrow(kUninstall + L"QuillmarkTestSuite"), values),
            RegistryStatus::kOk);
  auto byName = ByName(values);
  EXPECT_EQ(byName["DisplayVersion"], "V2.0.50.230601 \xB0\xE6");
  EXPECT_EQ(byName["multi"], "x");
  EXPECT_EQ(byName["binary"], std::string("\x01\x00\x02", 3));
  EXPECT_EQ(byName["dword"], std::string("\x05\x00\x00\x00", 4));
}

// The uninstall key is one the system keeps apart per view (App Paths is shared by both).
TEST(Registry, KeysOfThe64BitViewAreNotSeen) {
  if (!HasTwoRegistryViews()) GTEST_SKIP() << "32-bit Windows: the registry has one view";
  std::wstring path = kUninstall + L"QuillmarkTestNative";
  RegistryFixtureKey native(path, KEY_WOW64_64KEY);
  native.SetText(L"DisplayVersion", L"64");
  std::vector<RegistryValue> values(1, RegistryValue{"kept", "kept"});
  EXPECT_EQ(ReadRegistryValuesWide(Narrow(path), values), RegistryStatus::kOpenFailed);
  EXPECT_EQ(ReadRegistryValuesNarrow(Narrow(path), values), RegistryStatus::kOpenFailed);
  ASSERT_EQ(values.size(), 1u);  // unchanged on failure
  EXPECT_EQ(values[0].name, "kept");

  RegistryFixtureKey wow(path);
  wow.SetText(L"DisplayVersion", L"32");
  ASSERT_EQ(ReadRegistryValuesNarrow(Narrow(path), values), RegistryStatus::kOk);
  EXPECT_EQ(ByName(values)["DisplayVersion"], "32");
}

TEST(Registry, MissingKeyFailsToOpen) {
  std::vector<RegistryValue> values;
  EXPECT_EQ(ReadRegistryValuesWide("SOFTWARE\\QuillmarkTest\\missing", values),
            RegistryStatus::kOpenFailed);
  EXPECT_EQ(ReadRegistryValuesNarrow("SOFTWARE\\QuillmarkTest\\missing", values),
            RegistryStatus::kOpenFailed);
}

}  // namespace
