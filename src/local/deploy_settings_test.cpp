#include "local/deploy_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "testsupport/deploy_settings_fixture.h"

namespace {

TEST(DeploySettings, ReadsEveryKeyAndDefaultsTheLocalClient) {
  TestDeploySettings file;
  const std::string longBundle = "/etc/quillmark/" + std::string(400, 'c') + ".pem";
  file.Write({{"CA_BUNDLE", longBundle}});

  DeploySettings settings;
  std::string error;
  ASSERT_TRUE(LoadDeploySettings(settings, error)) << error;
  EXPECT_EQ(settings.collectKey, file.collectKeyText());
  EXPECT_EQ(settings.logKey, file.logKeyText());
  EXPECT_EQ(settings.infoQueryAppId, file.infoQueryAppId());
  EXPECT_EQ(settings.collectUrl, "https://collect.invalid");
  EXPECT_EQ(settings.logUrl, "https://log.invalid");
  EXPECT_EQ(settings.caBundle, longBundle);  // longer than the 255 bytes of netcfg.ini reads
  EXPECT_EQ(settings.localClientUrl, "http://127.0.0.1:8100");
  EXPECT_EQ(DeploySettingsPath(), file.path());

  file.Write({{"LOCAL_CLIENT_URL", "http://127.0.0.1:18100"}});
  ASSERT_TRUE(LoadDeploySettings(settings, error)) << error;
  EXPECT_EQ(settings.localClientUrl, "http://127.0.0.1:18100");
}

TEST(DeploySettings, RefusesMissingAndMalformedKeysNamingOnlyTheKey) {
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {"COLLECT_KEY", kAbsentSetting},
      {"COLLECT_KEY", std::string(38, 'A')},
      {"COLLECT_KEY", std::string(38, 'A') + "="},  // "=" is fill, not part of the alphabet
      {"LOG_KEY", std::string(40, 'A')},
      {"LOG_KEY", std::string(38, 'A') + "-"},
      {"INFOQRY_APPID", std::string(32, 'A')},  // upper-case hex
      {"INFOQRY_APPID", std::string(31, 'a')},
      {"URL_D", kAbsentSetting},
      {"URL_D", ""},
      {"URL_YKP", "ftp://log.invalid"},
      {"LOCAL_CLIENT_URL", "https://127.0.0.1:8100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TestDeploySettings file;
    file.Write({{c.key, c.value}});
    DeploySettings settings;
    settings.collectUrl = "unchanged";
    std::string error;
    EXPECT_FALSE(LoadDeploySettings(settings, error));
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
    EXPECT_EQ(error.find(file.collectKeyText()), std::string::npos);
    EXPECT_EQ(error.find(file.logKeyText()), std::string::npos);
    if (c.value != kAbsentSetting && !c.value.empty()) {
      EXPECT_EQ(error.find(c.value), std::string::npos) << "the value must not be echoed";
    }
    EXPECT_EQ(settings.collectUrl, "unchanged");
  }
}

TEST(DeploySettings, RefusesAMissingFile) {
  TestDeploySettings file;
  std::filesystem::remove(file.path());
  DeploySettings settings;
  std::string error;
  EXPECT_FALSE(LoadDeploySettings(settings, error));
  EXPECT_NE(error.find("quillmark.ini"), std::string::npos) << error;
}

TEST(DeploySettings, RefusesAFileOverTheBoundAsUnreadable) {
  TestDeploySettings file;
  {
    std::ofstream out(file.path(), std::ios::binary | std::ios::app);
    out << std::string(kIniFileLimit, ';');
  }
  DeploySettings settings;
  std::string error;
  EXPECT_FALSE(LoadDeploySettings(settings, error));
  EXPECT_EQ(error, "无法读取部署配置文件" + file.path());
}

TEST(DeploySettings, RefusesAFileOthersCanRead) {
  if (kPathSeparator != '/') GTEST_SKIP() << "on Windows the installer restricts the file's ACL";
  namespace fs = std::filesystem;
  for (fs::perms extra : {fs::perms::group_read, fs::perms::others_read}) {
    TestDeploySettings file;
    fs::permissions(file.path(), extra, fs::perm_options::add);
    DeploySettings settings;
    std::string error;
    EXPECT_FALSE(LoadDeploySettings(settings, error));
    EXPECT_NE(error.find("quillmark.ini"), std::string::npos) << error;
  }
}

}  // namespace
