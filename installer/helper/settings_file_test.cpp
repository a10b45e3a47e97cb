#include <gtest/gtest.h>

#include "security_descriptor.h"
#include "setup_steps.h"
#include "test_folder.h"

namespace {

// The complete settings with `urlD` and the CA bundle beside the program.
std::vector<std::pair<std::wstring, std::wstring>> Settings(const std::wstring& urlD) {
  setup::DeploySettings settings = CompleteTestSettings();
  settings.urlD = urlD;
  settings.caBundle = L"ca-bundle.pem";
  return settings.Pairs();
}

TEST(WriteSettingsFile, WritesTheSettingsIntoAFileProtectedFromItsFirstMoment) {
  TestFolder folder;
  setup::StepLog log(folder / L"steps.log");
  ASSERT_EQ(setup::WriteSettingsFile(folder.path(), Settings(L"https://collect.example"), log),
            ERROR_SUCCESS);
  const std::string key = Utf8(kTestKey);
  EXPECT_EQ(TestFolder::Read(folder / L"quillmark.ini"),
            "[DEPLOY]\r\nCOLLECT_KEY=" + key + "\r\nLOG_KEY=" + key +
                "\r\nINFOQRY_APPID=0123456789abcdef0123456789abcdef\r\n"
                "URL_D=https://collect.example\r\nURL_YKP=https://log.example\r\n"
                "CA_BUNDLE=ca-bundle.pem\r\n");
  EXPECT_FALSE(TestFolder::Exists(folder / L"quillmark.ini.new"));

  const std::string steps = ReadStepLog(folder);
  const size_t given =
      steps.find("settings file to be created with O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)");
  const size_t created = steps.find("settings file created, reads back ");
  const size_t moved = steps.find("settings file moved into place: ");
  EXPECT_TRUE(given < created && created < moved) << steps;
  EXPECT_EQ(steps.find(key), std::string::npos) << "a key in the step log";
  // Read back before its first byte was written, and now: never an entry for Everyone or Users.
  const std::string atCreation = steps.substr(created, steps.find('\n', created) - created);
  const std::string now = Utf8(setup::DescribeSecurity(folder / L"quillmark.ini"));
  for (const std::string& readBack : {atCreation, now}) {
    EXPECT_EQ(readBack.find(";;;WD)"), std::string::npos) << readBack;
    EXPECT_EQ(readBack.find(";;;BU)"), std::string::npos) << readBack;
  }
}

TEST(WriteSettingsFile, AFailedWriteLeavesThePreviousSettings) {
  TestFolder folder;
  setup::StepLog log(L"");
  ASSERT_EQ(setup::WriteSettingsFile(folder.path(), Settings(L"https://first.example"), log),
            ERROR_SUCCESS);
  const std::string first = TestFolder::Read(folder / L"quillmark.ini");

  struct Case {
    const char* what;
    std::wstring urlD;
    bool newFileIsAFolder;
    DWORD expected;  // 0: any failure
  } cases[] = {
      {"a line break would add a setting", L"https://x\r\nCOLLECT_KEY=other", false,
       ERROR_INVALID_PARAMETER},
      {"not in the ANSI code page", L"https://\xD55C\xAE00.example", false,
       ERROR_NO_UNICODE_TRANSLATION},
      {"the new file cannot be created", L"https://second.example", true, 0},
  };
  for (const Case& c : cases) {
    if (c.newFileIsAFolder) CreateDirectoryW((folder / L"quillmark.ini.new").c_str(), nullptr);
    const DWORD error = setup::WriteSettingsFile(folder.path(), Settings(c.urlD), log);
    if (c.expected != 0) {
      EXPECT_EQ(error, c.expected) << c.what;
    }
    EXPECT_NE(error, ERROR_SUCCESS) << c.what;
    EXPECT_EQ(TestFolder::Read(folder / L"quillmark.ini"), first) << c.what;
  }
}

TEST(CopyCaBundle, CopiesACertificateFileAndRefusesAnythingElse) {
  TestFolder folder;
  setup::StepLog log(folder / L"steps.log");
  const std::string pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  TestFolder::Write(folder / L"ca \x4E2D.pem", pem);
  TestFolder::Write(folder / L"key.pem", "-----BEGIN PRIVATE KEY-----\n");
  HANDLE large = CreateFileW((folder / L"large.pem").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = (16 << 20) + 1;
  SetFilePointerEx(large, size, nullptr, FILE_BEGIN);
  SetEndOfFile(large);
  CloseHandle(large);
  CreateDirectoryW((folder / L"install").c_str(), nullptr);
  const std::wstring copy = folder / L"install\\ca-bundle.pem";

  struct Case {
    const wchar_t* source;
    DWORD expected;
  } refused[] = {
      {L"key.pem", ERROR_INVALID_DATA},
      {L"large.pem", ERROR_FILE_TOO_LARGE},
      {L"missing.pem", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(setup::CopyCaBundle(folder / c.source, folder / L"install", log), c.expected)
        << Utf8(c.source);
    EXPECT_FALSE(TestFolder::Exists(copy)) << Utf8(c.source);
  }
  EXPECT_NE(setup::CopyCaBundle(folder / L"install", folder / L"install", log), ERROR_SUCCESS);

  ASSERT_EQ(setup::CopyCaBundle(folder / L"ca \x4E2D.pem", folder / L"install", log),
            ERROR_SUCCESS);
  EXPECT_EQ(TestFolder::Read(copy), pem);
  // Copied again over itself (an upgrade that names the installed copy).
  ASSERT_EQ(setup::CopyCaBundle(copy, folder / L"install", log), ERROR_SUCCESS);
  EXPECT_EQ(TestFolder::Read(copy), pem);
  EXPECT_NE(ReadStepLog(folder).find("CA bundle moved into place: " + Utf8(copy)),
            std::string::npos);
}

}  // namespace
