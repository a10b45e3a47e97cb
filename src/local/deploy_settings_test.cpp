#include "local/deploy_settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cloud/testing/log_capture.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "testsupport/deploy_settings_fixture.h"
#include "testsupport/file_owner.h"
#include "testsupport/write_file.h"

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `text` (ASCII) as UTF-16 code units of either byte order.
std::string Utf16(const std::string& text, bool bigEndian) {
  std::string bytes;
  for (char c : text) {
    bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

// Points the link `link` at `target` in one step, as an attacker who owns the folder can.
void Aim(const std::string& link, const std::string& target) {
  const std::string fresh = link + ".new";
  fs::remove(fresh);
  fs::create_symlink(target, fresh);
  fs::rename(fresh, link);
}

// Settings and CA bundle behind links beside the program, each link aimed either at a file the
// agent trusts or at one any account may write (mode 0666), which holds other, well-formed values.
class SwappedLinks {
 public:
  SwappedLinks() {
    EXPECT_TRUE(WriteFileBytes(settings_.directory() + "good-ca.pem", kGoodCa));
    EXPECT_TRUE(WriteFileBytes(settings_.directory() + "other-ca.pem", kOtherCa));
    settings_.Write({{"CA_BUNDLE", "ca.pem"}});
    good_ = settings_.directory() + "good.ini";
    fs::rename(settings_.path(), good_);
    other_ = settings_.directory() + "other.ini";
    EXPECT_TRUE(WriteFileBytes(
        other_, "[DEPLOY]\nCOLLECT_KEY=" + std::string(39, 'B') + "\nLOG_KEY=" +
                    std::string(39, 'C') + "\nINFOQRY_APPID=" + std::string(32, 'd') +
                    "\nURL_D=https://other.invalid\nURL_YKP=https://other.invalid\n"
                    "CA_BUNDLE=ca.pem\n"));
    fs::permissions(other_, static_cast<fs::perms>(0666), fs::perm_options::replace);
    fs::permissions(settings_.directory() + "other-ca.pem", static_cast<fs::perms>(0666),
                    fs::perm_options::replace);
    fs::create_symlink(good_, settings_.path());
    fs::create_symlink(settings_.directory() + "good-ca.pem", ca());
  }

  std::string ca() const { return settings_.directory() + "ca.pem"; }
  // Aims the link of `path` at the other one of its two files.
  void Swap(const std::string& path) {
    if (path == settings_.path()) {
      settingsGood_ = !settingsGood_;
      Aim(path, settingsGood_ ? good_ : other_);
    } else if (path == ca()) {
      caGood_ = !caGood_;
      Aim(path, settings_.directory() + (caGood_ ? "good-ca.pem" : "other-ca.pem"));
    }
  }

  // A load either fails or has the trusted files' values, all of them; true when it succeeded.
  bool LoadAndCheck() {
    DeploySettings settings;
    std::string error;
    if (!LoadDeploySettings(settings, error)) return false;
    EXPECT_EQ(settings.collectKey, settings_.collectKeyText());
    EXPECT_EQ(settings.logKey, settings_.logKeyText());
    EXPECT_EQ(settings.collectUrl, "https://collect.invalid");
    EXPECT_NE(settings.caBundlePem, nullptr);
    if (settings.caBundlePem != nullptr) {
      EXPECT_EQ(*settings.caBundlePem, kGoodCa);
    }
    return true;
  }

  static constexpr const char kGoodCa[] = "-----BEGIN CERTIFICATE-----\ngood\n";
  static constexpr const char kOtherCa[] = "-----BEGIN CERTIFICATE-----\nother\n";

 private:
  TestDeploySettings settings_;
  std::string good_;
  std::string other_;
  bool settingsGood_ = true;
  bool caGood_ = true;
};

TEST(DeploySettings, ALinkSwappedOnEveryReadNeverLendsTheOtherFilesValues) {
  if (!file_owner::Supported()) GTEST_SKIP() << "Linux modes and links";
  SwappedLinks links;
  // The links change right after each file has been opened and judged, before it is read: what is
  // read is the file judged, and the next load meets the other one.
  SetFileOpenedHookForTesting([&links](const std::string& path) { links.Swap(path); });
  int loaded = 0;
  LogCapture log;
  for (int i = 0; i < 40; ++i) loaded += links.LoadAndCheck() ? 1 : 0;
  SetFileOpenedHookForTesting(nullptr);
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, 40) << "the 0666 files must have been met, and refused";
}

TEST(DeploySettings, ALinkSwappedWhileLoadingNeverLendsTheOtherFilesValues) {
  if (!file_owner::Supported()) GTEST_SKIP() << "Linux modes and links";
  SwappedLinks links;
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // The link alone changes here; the test thread reads it.
    const std::string settings = DeploySettingsPath();
    while (!stop) {
      links.Swap(settings);
      links.Swap(links.ca());
    }
  });
  int loaded = 0;
  LogCapture log;
  for (int i = 0; i < 2000; ++i) loaded += links.LoadAndCheck() ? 1 : 0;
  stop = true;
  swapper.join();
  EXPECT_GT(loaded, 0);
}

TEST(DeploySettings, AUtf16FileIsReadWithItsByteOrderMarkAndNamedWithoutOne) {
  TestDeploySettings file;
  const std::string text = ReadWhole(file.path());
  const char* notText =
      "not text: it holds NUL bytes (UTF-16 or UTF-32 without a byte-order mark?)";
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;  // nullptr when the file reads as it did in ANSI
  } cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text, nullptr},
      {"UTF-16LE with a byte-order mark", "\xFF\xFE" + Utf16(text, false), nullptr},
      {"UTF-16BE with a byte-order mark", "\xFE\xFF" + Utf16(text, true), nullptr},
      {"UTF-16LE without a byte-order mark", Utf16(text, false), notText},
      {"UTF-16BE without a byte-order mark", Utf16(text, true), notText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(file.path(), c.bytes));
    DeploySettings settings;
    std::string error;
    LogCapture log;
    EXPECT_EQ(LoadDeploySettings(settings, error), c.reason == nullptr) << error;
    if (c.reason == nullptr) {
      EXPECT_EQ(settings.collectKey, file.collectKeyText());
      EXPECT_EQ(settings.collectUrl, "https://collect.invalid");
    } else {
      // The reason in the log in English, in the Chinese error text in Chinese.
      EXPECT_EQ(error, "无法读取部署配置文件" + RealFilePath(file.path()) +
                           "（不是文本文件：含有 NUL 字节（可能是不带 BOM 的 UTF-16 或 UTF-32））");
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0], "file not read, " + std::string(c.reason) + ": " + file.path());
    }
  }
}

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
      {"URL_D", "http://collect.invalid"},  // the cloud speaks HTTPS only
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
  EXPECT_EQ(error, "无法读取部署配置文件" + RealFilePath(file.path()) + "（超过 " +
                       std::to_string(kIniFileLimit) + " 字节）");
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
  EXPECT_EQ(error, "部署配置quillmark.ini中CA_BUNDLE的文件无法使用（不存在）：" +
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
    const char* reason;   // in the log
    const char* chinese;  // in the Chinese error text
  } cases[] = {
      {"settings readable by group", "settings", 0640, false, "group or others have access",
       "同组用户或其他用户有访问权限"},
      {"settings readable by others", "settings", 0604, false, "group or others have access",
       "同组用户或其他用户有访问权限"},
      {"settings writable by group", "settings", 0620, false, "group or others have access",
       "同组用户或其他用户有访问权限"},
      {"settings of another account", "settings", 0600, true, "not by the agent's account",
       "不是 Quillmark 的运行账户"},
      {"CA bundle writable by others", "ca", 0646, false, "group or others can write it",
       "同组用户或其他用户可以写入"},
      {"CA bundle of another account", "ca", 0644, true, "neither the agent's account nor root",
       "既不是 Quillmark 的运行账户，也不是 root"},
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
    EXPECT_NE(error.find(c.chinese), std::string::npos) << error;
    // The run's log line is the one the check shows.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("file not read, ", 0), 0u) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.reason), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(": " + target), std::string::npos) << log.lines()[0];
  }
}

}  // namespace
