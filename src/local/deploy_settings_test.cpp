#include "local/deploy_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/testing/log_capture.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "testsupport/deploy_settings_fixture.h"
#include "testsupport/file_owner.h"
#include "testsupport/write_file.h"

namespace {

TEST(DeploySettings, ReadsEveryKeyAndDefaultsTheLocalClient) {
  TestDeploySettings file;
  const std::string longBundle =
      file.directory() + std::string(200, 'c') + "/" + std::string(200, 'c') + ".pem";
  ASSERT_TRUE(WriteFileBytes(longBundle, "-----BEGIN CERTIFICATE-----\n"));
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
      // Credentials would stand in the clear in the file and in the transport's errors.
      {"PROXY", "http://user:secret@proxy.example:3128"},
      {"PROXY", "https://proxy.example:3128"},
      {"PROXY", "proxy.example:3128"},
      {"PROXY", "socks5://proxy.example:0"},
      {"PROXY", "socks5://proxy.example:65536"},
      {"PROXY", "http://proxy.example:3128/path"},
      {"PROXY", "http://:3128"},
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
  EXPECT_EQ(error, "无法读取部署配置文件" + RealFilePath(file.path()) + "（larger than " +
                       std::to_string(kIniFileLimit) + " bytes）");
}

TEST(DeploySettings, AcceptsEachFormOfProxyAndKeepsIt) {
  for (const char* proxy : {"http://proxy.example:3128", "http://10.0.0.1", "socks5://[::1]:1080",
                            "socks5h://proxy.example:1080/", "http://proxy_1.example.com:8080"}) {
    SCOPED_TRACE(proxy);
    TestDeploySettings file;
    file.Write({{"PROXY", proxy}});
    DeploySettings settings;
    std::string error;
    ASSERT_TRUE(LoadDeploySettings(settings, error)) << error;
    EXPECT_EQ(settings.proxy, proxy);
  }
}

TEST(DeploySettings, RelativeCaBundleIsTakenInTheProgramsFolderAndMustBeTrusted) {
  TestDeploySettings file;
  ASSERT_TRUE(WriteFileBytes(file.directory() + "ca.pem", "-----BEGIN CERTIFICATE-----\n"));
  file.Write({{"CA_BUNDLE", "ca.pem"}});
  DeploySettings settings;
  std::string error;
  ASSERT_TRUE(LoadDeploySettings(settings, error)) << error;
  EXPECT_EQ(settings.caBundle, file.directory() + "ca.pem");

  // A CA bundle that cannot be used ends the run: no fallback to the system's store.
  file.Write({{"CA_BUNDLE", "absent.pem"}});
  LogCapture log;
  EXPECT_FALSE(LoadDeploySettings(settings, error));
  EXPECT_EQ(error, "部署配置quillmark.ini中CA_BUNDLE的文件无法使用（missing）：" +
                       RealFilePath(file.directory() + "absent.pem"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "file not read, missing: " + file.directory() + "absent.pem");
}

TEST(DeploySettings, RefusesFilesOtherAccountsCouldReadOrChange) {
  if (!file_owner::Supported()) GTEST_SKIP() << "Linux owners and modes; Windows: platform tests";
  const bool root = file_owner::RunningAsRoot();
  struct Case {
    const char* what;
    const char* file;  // "settings" or "ca"
    unsigned mode;
    bool otherOwner;
    const char* reason;
  } cases[] = {
      {"settings readable by group", "settings", 0640, false, "group or others have access"},
      {"settings readable by others", "settings", 0604, false, "group or others have access"},
      {"settings writable by group", "settings", 0620, false, "group or others have access"},
      {"settings of another account", "settings", 0600, true, "not by the agent's account"},
      {"CA bundle writable by others", "ca", 0646, false, "group or others can write it"},
      {"CA bundle of another account", "ca", 0644, true, "neither the agent's account nor root"},
  };
  for (const Case& c : cases) {
    if (c.otherOwner && !root) continue;  // only root can give a file away
    SCOPED_TRACE(c.what);
    TestDeploySettings file;
    const std::string ca = file.directory() + "ca.pem";
    ASSERT_TRUE(WriteFileBytes(ca, "-----BEGIN CERTIFICATE-----\n"));
    file.Write({{"CA_BUNDLE", ca}});
    const std::string target = std::string(c.file) == "ca" ? ca : file.path();
    std::filesystem::permissions(target, static_cast<std::filesystem::perms>(c.mode),
                                 std::filesystem::perm_options::replace);
    if (c.otherOwner) {
      ASSERT_TRUE(file_owner::GiveToAnotherAccount(target));
    }
    LogCapture log;
    DeploySettings settings;
    std::string error;
    EXPECT_FALSE(LoadDeploySettings(settings, error));
    EXPECT_NE(error.find(std::string(c.file) == "ca" ? "CA_BUNDLE" : "部署配置文件"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The run's log line is the one the check shows.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("file not read, ", 0), 0u) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.reason), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(": " + target), std::string::npos) << log.lines()[0];
  }
}

}  // namespace
