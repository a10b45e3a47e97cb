#include "app/check.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_read.h"
#include "platform/process.h"
#include "testsupport/banner_server.h"
#include "testsupport/connect_proxy.h"
#include "testsupport/deploy_settings_fixture.h"
#include "testsupport/file_owner.h"
#include "testsupport/loopback_server.h"
#include "testsupport/registry_file.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_ca.h"
#include "testsupport/write_file.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTaxA[] = "91330106MA2H3K7Q5X";
constexpr char kTaxB[] = "91310115MA1K4LXY3B";

std::string RegistryText(const std::string& clientFolder, bool withClient) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  if (withClient) {
    text +=
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
        "Paths\\kvesto.exe]\r\n\"Path\"=\"" +
        clientFolder + "\"\r\n\"code\"=\"" + kTaxA +
        "\"\r\n\"machine\"=\"0\"\r\n\"orgcode\"=\"33010600\"\r\n\r\n";
  }
  text +=
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvalith]"
      "\r\n\"DisplayVersion\"=\"3.1.0.240605\"\r\n";
  return text;
}

// A complete installation: settings, netcfg.ini overriding URL_D only, a registered client with
// two taxpayers, a plain local client and an HTTPS cloud on loopback that count what reaches them.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScopedRegistryFile::Supported()) GTEST_SKIP() << "needs the registry stand-in";
    ASSERT_TRUE(otherCa_.identity().WriteCertificatePem(root_.File("other-ca.pem")));
    cloud_ = std::make_unique<LoopbackServer>(ca_.IssueServer({"127.0.0.1"}));
    for (LoopbackServer* server : {cloud_.get(), &local_}) {
      server->server().set_pre_routing_handler(
          [this, server](const httplib::Request& request, httplib::Response&) {
            std::lock_guard<std::mutex> lock(requestsMutex_);
            (server == &local_ ? localRequests_ : cloudRequests_)
                .push_back(request.method + " " + request.target);
            return httplib::Server::HandlerResponse::Unhandled;
          });
      ASSERT_TRUE(server->Start());
    }
    client_ = root_.File("client");
    Reset();
  }

  // Every file as SetUp leaves it, whatever a case put in its place.
  void Reset() {
    for (const std::string& path :
         {settings_.path(), NetConfigPath(), root_.File("registry.reg"), root_.File("ca.pem"),
          client_ + "/Bin/" + kTaxB + ".1/agree.ini"}) {
      fs::remove_all(path);
    }
    ASSERT_TRUE(ca_.identity().WriteCertificatePem(root_.File("ca.pem")));
    WriteSettings({});
    ASSERT_TRUE(WriteFileBytes(NetConfigPath(), "[NET_CONFIG]\r\nURL_D=" + cloud_->Url() + "\r\n"));
    WriteClient();
    WriteRegistry(true);
  }

  std::string NetConfigPath() const { return settings_.directory() + "netcfg.ini"; }

  void WriteClient() {
    ASSERT_TRUE(WriteFileBytes(client_ + "/Bin/" + kTaxA + ".0/agree.ini",
                               "[CONTENT]\r\nQYZQ=1\r\nSJCJ=1\r\nFPXZ=0\r\n"));
    ASSERT_TRUE(WriteFileBytes(client_ + "/Bin/" + kTaxB + ".1/agree.ini", "[CONTENT]\r\n"));
  }

  void WriteSettings(std::map<std::string, std::string> overrides) {
    overrides.emplace("URL_D", "https://collect.invalid");  // netcfg.ini overrides it
    overrides.emplace("URL_YKP", cloud_->Url());
    overrides.emplace("CA_BUNDLE", root_.File("ca.pem"));
    overrides.emplace("LOCAL_CLIENT_URL", local_.Url());
    settings_.Write(overrides);
  }

  void WriteRegistry(bool withClient) {
    ASSERT_TRUE(WriteFileBytes(root_.File("registry.reg"), RegistryText(client_, withClient)));
  }

  // Both reports of one check, with the exit status of each; neither may hold key material.
  Json::Value Check(std::string& text, int& status) {
    int jsonStatus = RunCheckCommand(false, Language::kEnglish, text);
    std::string json;
    status = RunCheckCommand(true, Language::kEnglish, json);
    EXPECT_EQ(status, jsonStatus);
    for (const std::string* output : {&text, &json}) {
      for (const std::string* secret :
           {&settings_.collectKeyText(), &settings_.logKeyText(), &settings_.infoQueryAppId()}) {
        for (size_t i = 0; i + 8 <= secret->size(); ++i) {
          EXPECT_EQ(output->find(secret->substr(i, 8)), std::string::npos)
              << "part of a key value in the report";
        }
      }
    }
    Json::Value report;
    std::istringstream in(json);
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &report, &errors)) << errors;
    EXPECT_EQ(report["ok"].asBool(), status == 0);
    return report;
  }

  static const Json::Value* Find(const Json::Value& report, const std::string& group,
                                 const std::string& name) {
    for (const Json::Value& item : report["items"]) {
      if (item["group"] == group && item["name"] == name) return &item;
    }
    return nullptr;
  }

  TestDeploySettings settings_;
  TempDir root_;
  TestCa ca_;
  TestCa otherCa_{"Another CA"};
  std::unique_ptr<LoopbackServer> cloud_;
  LoopbackServer local_;
  std::mutex requestsMutex_;
  std::vector<std::string> localRequests_;  // "OPTIONS *"
  std::vector<std::string> cloudRequests_;
  std::string client_;
  ScopedRegistryFile registry_{root_.File("registry.reg")};
};

TEST_F(CheckTest, AReadyInstallationIsAllOkAndNothingIsSentOrWritten) {
  std::string text;
  int status = -1;
  const Json::Value report = Check(text, status);

  EXPECT_EQ(status, 0) << text;
  for (const Json::Value& item : report["items"]) {
    EXPECT_EQ(item["status"], "ok") << item["name"].asString() << ": " << item["reason"].asString();
  }
  const struct {
    const char* group;
    const char* name;
    std::string reason;
  } expected[] = {
      {"settings", "COLLECT_KEY", "present and well-formed"},
      {"settings", "file", fs::canonical(settings_.path()).string()},
      {"settings", "permissions", "owned by the agent's account, no access for group or others"},
      {"settings", "CA_BUNDLE", fs::canonical(root_.File("ca.pem")).string()},
      {"settings", "PROXY", "not set: the cloud services are reached directly"},
      {"services", "netcfg.ini", fs::canonical(NetConfigPath()).string()},
      {"services", "URL_D", cloud_->Url() + " (from netcfg.ini)"},
      {"services", "URL_YKP", cloud_->Url() + " (from quillmark.ini)"},
      {"client", "registry file", fs::canonical(root_.File("registry.reg")).string()},
      {"client", "registration",
       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kvesto.exe"},
      {"client", "suite version", "3.1.0.240605"},
      {"taxpayers", kTaxA, "machine 0, area code 33010600, agreed items QYZQ,SJCJ"},
      {"taxpayers", kTaxB, "machine 1, area code 91310115, agreed items none"},
      {"reachability", "local client", local_.Url() + ": answers HTTP (status 404 to OPTIONS *)"},
      {"reachability", "collection service",
       cloud_->Url() + ": TLS handshake done, certificate verified against CA_BUNDLE"},
  };
  for (const auto& e : expected) {
    const Json::Value* item = Find(report, e.group, e.name);
    ASSERT_NE(item, nullptr) << e.name;
    EXPECT_EQ((*item)["reason"], e.reason);
  }
  for (const char* group : {"Deployment settings", "Reachability"}) {
    EXPECT_NE(text.find(std::string("\n") + group + "\n"), std::string::npos) << text;
  }
  EXPECT_NE(text.find("  ok       COLLECT_KEY            present and well-formed\n"),
            std::string::npos)
      << "names are padded to the longest one (21 characters) and two spaces\n"
      << text;
  EXPECT_NE(text.find("Everything the run needs is in order."), std::string::npos);
  // Who listens at the local client's address: this test, whose server it is.
  const Json::Value* listener = Find(report, "reachability", "local client listener");
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ((*listener)["reason"].asString().rfind(
                "127.0.0.1:" + std::to_string(local_.port()) + " held by ", 0),
            0u)
      << (*listener)["reason"].asString();
  EXPECT_NE((*listener)["reason"].asString().find(", process app_tests (pid " +
                                                  std::to_string(CurrentProcessId()) + ")"),
            std::string::npos)
      << (*listener)["reason"].asString();
  // Connections only to the cloud; the local client is asked about itself, never a data path.
  std::lock_guard<std::mutex> lock(requestsMutex_);
  EXPECT_TRUE(cloudRequests_.empty());
  EXPECT_EQ(localRequests_, std::vector<std::string>(2, "OPTIONS *")) << "two checks, one each";
  EXPECT_FALSE(fs::exists(settings_.directory() + "log")) << "the check writes nothing";
}

TEST_F(CheckTest, FilesAreShownWherePeopleEditThemAndJudgedByWhatLinksLeadTo) {
  // As the package lays them out: links beside the program to the files in another folder, whose
  // own mode (0777) does not count. CA_BUNDLE relative to the program's folder, and a service
  // address ending with "/", as the settings allow.
  const std::string etc = root_.File("etc/");
  fs::create_directories(etc);
  ASSERT_TRUE(ca_.identity().WriteCertificatePem(settings_.directory() + "ca.pem"));
  WriteSettings({{"CA_BUNDLE", "ca.pem"}});
  fs::rename(settings_.path(), etc + "quillmark.ini");
  ASSERT_TRUE(
      WriteFileBytes(etc + "netcfg.ini", "[NET_CONFIG]\r\nURL_D=" + cloud_->Url() + "/\r\n"));
  fs::remove(NetConfigPath());
  fs::rename(root_.File("registry.reg"), etc + "registry.reg");
  fs::create_symlink(etc + "quillmark.ini", settings_.path());
  fs::create_symlink(etc + "netcfg.ini", NetConfigPath());
  fs::create_symlink(etc + "registry.reg", root_.File("registry.reg"));

  std::string text;
  int status = -1;
  const Json::Value report = Check(text, status);
  EXPECT_EQ(status, 0) << text;
  const std::string real = fs::canonical(etc).string() + "/";
  const struct {
    const char* group;
    const char* name;
    std::string reason;
  } expected[] = {
      {"settings", "file", real + "quillmark.ini"},
      {"settings", "CA_BUNDLE", fs::canonical(settings_.directory() + "ca.pem").string()},
      {"services", "netcfg.ini", real + "netcfg.ini"},
      {"services", "URL_D", cloud_->Url() + "/ (from netcfg.ini)"},
      {"client", "registry file", real + "registry.reg"},
      {"reachability", "collection service",
       cloud_->Url() + "/: TLS handshake done, certificate verified against CA_BUNDLE"},
  };
  for (const auto& e : expected) {
    const Json::Value* item = Find(report, e.group, e.name);
    ASSERT_NE(item, nullptr) << e.name;
    EXPECT_EQ((*item)["reason"], e.reason);
  }
  // A missing file behind a link is named where it should be.
  fs::remove(etc + "registry.reg");
  const Json::Value after = Check(text, status);
  EXPECT_EQ(status, 1);
  const Json::Value* item = Find(after, "client", "registry file");
  ASSERT_NE(item, nullptr) << text;
  EXPECT_EQ((*item)["reason"], "missing: " + real + "registry.reg");
}

TEST_F(CheckTest, ACloudProxyCarriesTheServiceItemsButNeverTheLocalClient) {
  ConnectProxy proxy;
  ConnectProxy environmentProxy;
  ASSERT_TRUE(proxy.Start());
  ASSERT_TRUE(environmentProxy.Start());
  WriteSettings({{"PROXY", proxy.Url()}});

  std::string text;
  int status = -1;
  Json::Value report;
  {
    ScopedProxyEnvironment environment(environmentProxy.Url());
    report = Check(text, status);
  }

  EXPECT_EQ(status, 0) << text;
  const Json::Value* setting = Find(report, "settings", "PROXY");
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ((*setting)["reason"], proxy.Url() + " (the cloud services only)");
  const Json::Value* service = Find(report, "reachability", "log service");
  ASSERT_NE(service, nullptr);
  EXPECT_EQ((*service)["reason"],
            cloud_->Url() +
                ": TLS handshake done through the proxy, certificate verified against CA_BUNDLE");
  // Two checks (text and JSON), two services each; the local client went straight.
  const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(cloud_->port()) + " HTTP/1.1";
  EXPECT_EQ(proxy.Requests(), std::vector<std::string>(4, tunnel));
  EXPECT_TRUE(environmentProxy.Requests().empty());
}

TEST_F(CheckTest, AProxyTheRunRefusesIsNeverConnectedThrough) {
  ConnectProxy proxy;
  ASSERT_TRUE(proxy.Start());
  const std::string address = "127.0.0.1:" + std::to_string(proxy.port());
  for (const std::string& refused :
       {"http://agent:s3cr3t-pw@" + address, "ftp://" + address, "http://" + address + "/path"}) {
    SCOPED_TRACE(refused);
    WriteSettings({{"PROXY", refused}});
    std::string text;
    int status = -1;
    const Json::Value report = Check(text, status);
    EXPECT_EQ(status, 1) << text;
    for (const char* service : {"collection service", "log service"}) {
      const Json::Value* item = Find(report, "reachability", service);
      ASSERT_NE(item, nullptr) << text;
      EXPECT_EQ((*item)["reason"], "not tried: PROXY is malformed, and the run refuses it");
    }
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << "a proxy's password is never shown";
  }
  EXPECT_TRUE(proxy.Requests().empty()) << "not even a connection: " << proxy.Requests().size();

  // Without a port libcurl takes 1080; the check says so.
  WriteSettings({{"PROXY", "http://127.0.0.1"}});
  std::string text;
  int status = -1;
  const Json::Value report = Check(text, status);
  const Json::Value* setting = Find(report, "settings", "PROXY");
  ASSERT_NE(setting, nullptr) << text;
  EXPECT_EQ((*setting)["reason"],
            "http://127.0.0.1 (no port given: 1080) (the cloud services only)");
}

TEST_F(CheckTest, ALocalClientThatAcceptsButSpeaksNoHttpIsAProblem) {
  for (const std::string banner : {"", "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n"}) {
    SCOPED_TRACE(banner.empty() ? "closes at once" : "an SSH banner");
    BannerServer impostor(banner);
    if (!impostor.Start()) GTEST_SKIP() << "the banner server is built for Linux";
    WriteSettings({{"LOCAL_CLIENT_URL", impostor.Url()}});
    std::string text;
    int status = -1;
    const Json::Value report = Check(text, status);
    EXPECT_EQ(status, 1) << text;
    const Json::Value* item = Find(report, "reachability", "local client");
    ASSERT_NE(item, nullptr) << text;
    EXPECT_EQ((*item)["status"], "problem");
    EXPECT_EQ((*item)["reason"].asString().rfind(
                  impostor.Url() + ": TCP connection made, but no HTTP answer: ", 0),
              0u)
        << (*item)["reason"].asString();
    // Who took the port is named all the same.
    const Json::Value* listener = Find(report, "reachability", "local client listener");
    ASSERT_NE(listener, nullptr) << text;
    EXPECT_EQ((*listener)["status"], "ok");
    EXPECT_NE((*listener)["reason"].asString().find("process app_tests (pid " +
                                                    std::to_string(CurrentProcessId()) + ")"),
              std::string::npos)
        << (*listener)["reason"].asString();
    EXPECT_EQ(impostor.Connections(), 2) << "one connection a check, no retries";
  }
  Reset();
}

TEST_F(CheckTest, EachProblemIsReportedWithItsReasonAndFailsTheCheck) {
  const int unused = LoopbackServer::UnusedPort();
  const bool root = file_owner::RunningAsRoot();
  const std::string agreeB = client_ + "/Bin/" + kTaxB + ".1/agree.ini";
  auto replaceWithPipe = [](const std::string& path) {
    ASSERT_TRUE(file_owner::ReplaceWithPipe(path));
  };
  auto giveAway = [](const std::string& path) {
    ASSERT_TRUE(file_owner::GiveToAnotherAccount(path));
  };
  auto mode = [](const std::string& path, unsigned bits) {
    fs::permissions(path, static_cast<fs::perms>(bits), fs::perm_options::replace);
  };
  const struct {
    const char* what;
    std::function<void()> change;
    const char* group;
    const char* name;
    std::string reasonPart;
    bool rootOnly;
  } cases[] = {
      // The settings file: its kind, size, owner and mode.
      {"settings of another account", [&] { giveAway(settings_.path()); }, "settings",
       "permissions", "(uid 65534), not by the agent's account", true},
      {"settings readable by group", [&] { mode(settings_.path(), 0640); }, "settings",
       "permissions", "group or others have access (mode 0640; chmod 600), so the agent refuses it",
       false},
      {"settings writable by others", [&] { mode(settings_.path(), 0602); }, "settings",
       "permissions", "group or others have access (mode 0602", false},
      {"settings as a pipe", [&] { replaceWithPipe(settings_.path()); }, "settings", "file",
       "not a regular file: " + settings_.path(), false},
      {"settings as a folder",
       [&] {
         fs::remove(settings_.path());
         fs::create_directory(settings_.path());
       },
       "settings", "file", "not a regular file: ", false},
      {"settings over the bound",
       [&] { ASSERT_TRUE(WriteFileBytes(settings_.path(), std::string(kIniFileLimit + 1, ';'))); },
       "settings", "file", "larger than 1048576 bytes: ", false},
      {"no settings file", [&] { fs::remove(settings_.path()); }, "settings", "file",
       "missing: " + settings_.path(), false},
      {"settings in UTF-16 without a byte-order mark",
       [&] { ASSERT_TRUE(WriteFileBytes(settings_.path(), std::string("[\0D\0E\0P\0", 8))); },
       "settings", "file",
       "not text: it holds NUL bytes (UTF-16 or UTF-32 without a byte-order mark?)", false},
      {"a missing key",
       [&] {
         WriteSettings({{"LOG_KEY", kAbsentSetting}});
       },
       "settings", "LOG_KEY", "missing from [DEPLOY]", false},
      {"a malformed key",
       [&] {
         WriteSettings({{"COLLECT_KEY", "short"}});
       },
       "settings", "COLLECT_KEY", "malformed: it must be 39 Base64-alphabet characters", false},
      {"a proxy with credentials",
       [&] {
         WriteSettings({{"PROXY", "http://agent:s3cr3t-pw@127.0.0.1:3128"}});
       },
       "settings", "PROXY", "malformed: it must be http://, socks5:// or socks5h://", false},
      // The files beside the settings: no other account may change them.
      {"netcfg.ini writable by group", [&] { mode(NetConfigPath(), 0664); }, "services",
       "netcfg.ini", "group or others can write it (mode 0664; chmod go-w): ", false},
      {"netcfg.ini of another account", [&] { giveAway(NetConfigPath()); }, "services",
       "netcfg.ini", "neither the agent's account nor root", true},
      {"registry.reg writable by others", [&] { mode(root_.File("registry.reg"), 0646); }, "client",
       "registry file", "group or others can write it (mode 0646", false},
      {"no registry.reg", [&] { fs::remove(root_.File("registry.reg")); }, "client",
       "registry file", "missing: " + root_.File("registry.reg"), false},
      {"CA bundle writable by others", [&] { mode(root_.File("ca.pem"), 0666); }, "settings",
       "CA_BUNDLE", "group or others can write it (mode 0666", false},
      {"CA bundle as a pipe", [&] { replaceWithPipe(root_.File("ca.pem")); }, "settings",
       "CA_BUNDLE", "not a regular file: " + root_.File("ca.pem"), false},
      {"CA bundle unusable: no handshake", [&] { mode(root_.File("ca.pem"), 0666); },
       "reachability", "collection service", "not tried: CA_BUNDLE cannot be used", false},
      // What the run would send: "0" for an agree.ini it cannot read.
      {"agree.ini missing", [&] { fs::remove(agreeB); }, "taxpayers", kTaxB,
       "machine 1, area code 91310115, agree.ini missing: " + agreeB +
           " (the run sends agreed items 0)",
       false},
      {"agree.ini a folder",
       [&] {
         fs::remove(agreeB);
         fs::create_directory(agreeB);
       },
       "taxpayers", kTaxB, "agree.ini not a regular file", false},
      // The client and the network.
      {"no client installed", [&] { WriteRegistry(false); }, "client", "registration",
       "no Path value under", false},
      {"no taxpayer",
       [&] {
         fs::remove_all(client_ + "/Bin/");
         fs::create_directories(client_ + "/Bin");
       },
       "taxpayers", "taxpayers", "no folder <taxNo>.<machine> below", false},
      {"unreachable local client",
       [&] {
         WriteSettings({{"LOCAL_CLIENT_URL", "http://127.0.0.1:" + std::to_string(unused)}});
       },
       "reachability", "local client",
       // Nothing but the transport's text after the address: no connection was made.
       "127.0.0.1:" + std::to_string(unused) + ": 无法连接到服务器", false},
      {"nothing listens at the local client's address",
       [&] {
         WriteSettings({{"LOCAL_CLIENT_URL", "http://127.0.0.1:" + std::to_string(unused)}});
       },
       "reachability", "local client listener",
       "nothing on this machine listens at 127.0.0.1:" + std::to_string(unused), false},
      {"unreachable cloud",
       [&] {
         WriteSettings({{"URL_YKP", "https://127.0.0.1:" + std::to_string(unused)}});
       },
       "reachability", "log service", "(Failed to connect to 127.0.0.1 port", false},
      {"wrong CA",
       [&] {
         WriteSettings({{"CA_BUNDLE", root_.File("other-ca.pem")}});
       },
       "reachability", "collection service", "SSL certificate problem", false},
      // The cloud speaks HTTPS only: quillmark.ini refuses plain HTTP, netcfg.ini keeps it as it
      // stands, and the check says so.
      {"plain HTTP in quillmark.ini",
       [&] {
         WriteSettings({{"URL_YKP", "http://127.0.0.1:1"}});
       },
       "settings", "URL_YKP", "malformed: it must start with https://", false},
      {"plain HTTP in netcfg.ini",
       [&] {
         ASSERT_TRUE(
             WriteFileBytes(NetConfigPath(), "[NET_CONFIG]\r\nURL_D=http://127.0.0.1:1\r\n"));
       },
       "services", "URL_D",
       "http://127.0.0.1:1 (from netcfg.ini): plain HTTP, unencrypted and unverified; the run uses "
       "it as it stands",
       false},
  };
  for (const auto& c : cases) {
    if (c.rootOnly && !root) continue;  // only root can give a file away
    SCOPED_TRACE(c.what);
    Reset();
    c.change();
    std::string text;
    int status = -1;
    const Json::Value report = Check(text, status);
    EXPECT_EQ(status, 1) << text;
    const Json::Value* item = Find(report, c.group, c.name);
    ASSERT_NE(item, nullptr) << text;
    EXPECT_EQ((*item)["status"], "problem");
    EXPECT_NE((*item)["reason"].asString().find(c.reasonPart), std::string::npos)
        << (*item)["reason"].asString();
    EXPECT_NE(text.find(std::string("  PROBLEM  ") + c.name), std::string::npos) << text;
    EXPECT_NE(text.find(": the run would not work as it should."), std::string::npos);
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << "a proxy's password is never shown";
  }
  Reset();
}

}  // namespace
