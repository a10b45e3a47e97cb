#include <gtest/gtest.h>

#include "settings_check.h"
#include "test_folder.h"

namespace {

TEST(CheckSettings, NamesTheFirstMissingOrMalformedSettingNeverItsValue) {
  TestFolder folder;
  TestFolder::Write(folder / L"ca.pem", "-----BEGIN CERTIFICATE-----\n");
  const std::wstring longest = L"https://" + std::wstring(setup::kMaxSettingLength - 8, L'a');

  using S = setup::DeploySettings;
  struct Case {
    const char* what;
    std::wstring S::*setting;
    std::wstring value;
    std::wstring expected;  // "": accepted
  } cases[] = {
      {"complete", &S::proxy, L"", L""},
      {"a key of 38 characters", &S::logKey, kTestKey.substr(1),
       L"The setting LOG_KEY is malformed: it must be 39 Base64-alphabet characters."},
      {"a key outside the Base64 alphabet", &S::collectKey, L"-" + kTestKey.substr(1),
       L"The setting COLLECT_KEY is malformed: it must be 39 Base64-alphabet characters."},
      {"an upper-case application id", &S::infoQueryAppId, L"0123456789ABCDEF0123456789abcdef",
       L"The setting INFOQRY_APPID is malformed: it must be 32 lower-case hexadecimal "
       L"characters."},
      {"another scheme", &S::urlD, L"ftp://collect.example",
       L"The setting URL_D is malformed: it must be an https address (https://host[:port]) "
       L"without spaces."},
      {"plain HTTP", &S::urlYkp, L"http://log.example",
       L"The setting URL_YKP is malformed: it must be an https address (https://host[:port]) "
       L"without spaces."},
      {"a scheme without a host", &S::urlYkp, L"https://",
       L"The setting URL_YKP is malformed: it must be an https address (https://host[:port]) "
       L"without spaces."},
      {"a space", &S::urlD, L"https://collect.example x",
       L"The setting URL_D is malformed: it must be an https address (https://host[:port]) "
       L"without spaces."},
      {"a scheme in capitals", &S::urlD, L"HTTPS://collect.example",
       L"The setting URL_D is malformed: it must be an https address (https://host[:port]) "
       L"without spaces."},
      {"missing", &S::urlYkp, L"", L"The setting URL_YKP is missing (URL_YKP=...)."},
      {"a local client over https", &S::localClientUrl, L"https://127.0.0.1:8100",
       L"The setting LOCAL_CLIENT_URL is malformed: it must be an http address "
       L"(http://host:port) without spaces."},
      {"a local client over http", &S::localClientUrl, L"http://127.0.0.1:8100", L""},
      {"an https proxy", &S::proxy, L"https://proxy.example:3128",
       L"The setting PROXY is malformed: it must be a proxy address (http://host[:port], "
       L"socks5://host[:port] or socks5h://host[:port]) without spaces."},
      {"a SOCKS proxy", &S::proxy, L"socks5h://127.0.0.1:1080", L""},
      // The agent refuses these in quillmark.ini, so setup must not write them.
      {"a proxy with user name and password", &S::proxy, L"http://u:p@proxy.example:3128",
       L"The setting PROXY is malformed: it must be a proxy address (http://host[:port], "
       L"socks5://host[:port] or socks5h://host[:port]) without spaces."},
      {"a proxy port out of range", &S::proxy, L"http://proxy.example:99999",
       L"The setting PROXY is malformed: it must be a proxy address (http://host[:port], "
       L"socks5://host[:port] or socks5h://host[:port]) without spaces."},
      {"a relative CA bundle", &S::caBundle, L"ca.pem",
       L"The setting CA_BUNDLE is malformed: it must be an existing PEM file: its full path, or a "
       L"name in the package's folder."},
      {"a CA bundle that does not exist", &S::caBundle, folder / L"missing.pem",
       L"The setting CA_BUNDLE is malformed: it must be an existing PEM file: its full path, or a "
       L"name in the package's folder."},
      {"a folder as CA bundle", &S::caBundle, folder.path(),
       L"The setting CA_BUNDLE is malformed: it must be an existing PEM file: its full path, or a "
       L"name in the package's folder."},
      {"an existing CA bundle", &S::caBundle, folder / L"ca.pem", L""},
      {"as long as setup passes on", &S::urlD, longest, L""},
      {"longer", &S::urlD, longest + L"a", L"The setting URL_D is longer than 1022 characters."},
  };
  for (const Case& c : cases) {
    setup::DeploySettings settings = CompleteTestSettings();
    settings.*c.setting = c.value;
    EXPECT_EQ(Utf8(setup::CheckSettings(settings, setup::SettingsSource::kMsiProperties)),
              Utf8(c.expected))
        << c.what;
  }

  // The first problem in the order of quillmark.ini, named as its source names settings.
  setup::DeploySettings settings;
  settings.proxy = L"https://proxy.example";
  EXPECT_EQ(Utf8(setup::CheckSettings(settings, setup::SettingsSource::kSetupParameters)),
            "The setting COLLECT_KEY is missing (/COLLECT_KEY=...).");
  EXPECT_EQ(Utf8(setup::CheckSettings(settings, setup::SettingsSource::kFile)),
            "The setting COLLECT_KEY is missing from [DEPLOY] of the settings file.");

  // The settings page names the field itself: which setting, and missing or malformed.
  setup::SettingsProblem problem =
      setup::FindSettingsProblem(settings, setup::SettingsSource::kSetupParameters);
  EXPECT_EQ(Utf8(problem.name), "COLLECT_KEY");
  EXPECT_TRUE(problem.missing);
  settings = CompleteTestSettings();
  settings.proxy = L"https://proxy.example";
  problem = setup::FindSettingsProblem(settings, setup::SettingsSource::kSetupParameters);
  EXPECT_EQ(Utf8(problem.name), "PROXY");
  EXPECT_FALSE(problem.missing);
  EXPECT_TRUE(setup::FindSettingsProblem(CompleteTestSettings(), setup::SettingsSource::kFile)
                  .name.empty());
}

TEST(ReadSettingsFile, ReadsDeployOfAnAnsiOrUtf16FileAndRefusesOthers) {
  TestFolder folder;
  const std::string ansi = "[DEPLOY]\r\nCOLLECT_KEY=" + Utf8(kTestKey) +
                           "\r\nURL_D=https://collect.example\r\nPROXY=\r\n";
  TestFolder::Write(folder / L"ansi.ini", ansi);
  std::wstring wide = L"\xFEFF[DEPLOY]\r\nLOG_KEY=" + kTestKey + L"\r\n";
  TestFolder::Write(folder / L"utf16.ini",
                    std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
  TestFolder::Write(folder / L"other.ini", "[OTHER]\r\nCOLLECT_KEY=x\r\n");
  TestFolder::Write(folder / L"long.ini",
                    "[DEPLOY]\r\nURL_D=https://" + std::string(2000, 'a') + "\r\n");

  setup::DeploySettings settings;
  ASSERT_EQ(Utf8(setup::ReadSettingsFile(folder / L"ansi.ini", L"SETTINGS=", settings)), "");
  EXPECT_EQ(settings.collectKey, kTestKey);
  EXPECT_EQ(settings.urlD, L"https://collect.example");
  EXPECT_TRUE(settings.logKey.empty() && settings.proxy.empty());

  settings = setup::DeploySettings();
  ASSERT_EQ(Utf8(setup::ReadSettingsFile(folder / L"utf16.ini", L"SETTINGS=", settings)), "");
  EXPECT_EQ(settings.logKey, kTestKey);

  // Read no further than a value may be long: refused by the checks, never used cut.
  settings = setup::DeploySettings();
  ASSERT_EQ(Utf8(setup::ReadSettingsFile(folder / L"long.ini", L"SETTINGS=", settings)), "");
  EXPECT_GT(settings.urlD.size(), setup::kMaxSettingLength);

  struct Case {
    std::wstring path;
    std::string expected;
  } refused[] = {
      {folder / L"other.ini", "The settings file " + Utf8(folder / L"other.ini") +
                                  " has no [DEPLOY] section with settings."},
      {folder / L"missing.ini",
       "The settings file given with SETTINGS= must be an existing file: its full path, or a name "
       "in the package's folder."},
      {L"ansi.ini",
       "The settings file given with SETTINGS= must be an existing file: its full path, or a name "
       "in the package's folder."},
      {folder.path(),
       "The settings file given with SETTINGS= must be an existing file: its full path, or a name "
       "in the package's folder."},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(Utf8(setup::ReadSettingsFile(c.path, L"SETTINGS=", settings)), c.expected)
        << Utf8(c.path);
  }
}

TEST(InPackageFolder, TakesANameWithoutDriveOrServerInThePackageFolder) {
  struct Case {
    const wchar_t* path;
    const wchar_t* expected;
  } cases[] = {
      {L"deploy.ini", L"C:\\IMECache\\app\\deploy.ini"},
      {L"certs\\ca.pem", L"C:\\IMECache\\app\\certs\\ca.pem"},
      {L"D:\\deploy\\deploy.ini", L"D:\\deploy\\deploy.ini"},
      {L"\\\\files\\deploy$\\deploy.ini", L"\\\\files\\deploy$\\deploy.ini"},
      // Only its drive is missing: taken as given, and refused as no full path.
      {L"C:deploy.ini", L"C:deploy.ini"},
      {L"\\deploy.ini", L"\\deploy.ini"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(setup::InPackageFolder(c.path, L"C:\\IMECache\\app\\")), Utf8(c.expected))
        << Utf8(c.path);
  }
  EXPECT_EQ(Utf8(setup::InPackageFolder(L"deploy.ini", L"")), "deploy.ini");
}

}  // namespace
