#include "app/check.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "testsupport/deploy_settings_fixture.h"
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
    ASSERT_TRUE(ca_.identity().WriteCertificatePem(root_.File("ca.pem")));
    ASSERT_TRUE(otherCa_.identity().WriteCertificatePem(root_.File("other-ca.pem")));
    cloud_ = std::make_unique<LoopbackServer>(ca_.IssueServer({"127.0.0.1"}));
    for (LoopbackServer* server : {cloud_.get(), &local_}) {
      server->server().set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        ++requests_;
        return httplib::Server::HandlerResponse::Unhandled;
      });
      ASSERT_TRUE(server->Start());
    }
    WriteSettings({});
    ASSERT_TRUE(WriteFileBytes(settings_.directory() + "netcfg.ini",
                               "[NET_CONFIG]\r\nURL_D=" + cloud_->Url() + "\r\n"));
    client_ = root_.File("client");
    WriteClient();
    WriteRegistry(true);
  }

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
    int jsonStatus = RunCheckCommand(false, text);
    std::string json;
    status = RunCheckCommand(true, json);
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
  std::atomic<int> requests_{0};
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
      {"settings", "CA_BUNDLE", root_.File("ca.pem")},
      {"services", "URL_D", cloud_->Url() + " (from netcfg.ini)"},
      {"services", "URL_YKP", cloud_->Url() + " (from quillmark.ini)"},
      {"client", "registration",
       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kvesto.exe"},
      {"client", "suite version", "3.1.0.240605"},
      {"taxpayers", kTaxA, "machine 0, area code 33010600, agreed items QYZQ,SJCJ"},
      {"taxpayers", kTaxB, "machine 1, area code 91310115, agreed items none"},
      {"reachability", "local client", local_.Url() + ": TCP connection made"},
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
  EXPECT_NE(text.find("  ok       COLLECT_KEY         present and well-formed\n"),
            std::string::npos)
      << "names are padded to the longest one (18 characters) and two spaces\n"
      << text;
  EXPECT_NE(text.find("Everything the run needs is in order."), std::string::npos);
  EXPECT_EQ(requests_.load(), 0) << "connections only, never a request";
  EXPECT_FALSE(fs::exists(settings_.directory() + "log")) << "the check writes nothing";
}

TEST_F(CheckTest, EachProblemIsReportedWithItsReasonAndFailsTheCheck) {
  const int unused = LoopbackServer::UnusedPort();
  const struct {
    const char* what;
    std::function<void()> change;
    const char* group;
    const char* name;
    std::string reasonPart;
  } cases[] = {
      {"settings readable by group",
       [&] { fs::permissions(settings_.path(), fs::perms::group_read, fs::perm_options::add); },
       "settings", "permissions", "group or others can read it"},
      {"settings readable by others",
       [&] { fs::permissions(settings_.path(), fs::perms::others_read, fs::perm_options::add); },
       "settings", "permissions", "chmod 600"},
      {"a missing key",
       [&] {
         WriteSettings({{"LOG_KEY", kAbsentSetting}});
       },
       "settings", "LOG_KEY", "missing from [DEPLOY]"},
      {"a malformed key",
       [&] {
         WriteSettings({{"COLLECT_KEY", "short"}});
       },
       "settings", "COLLECT_KEY", "malformed: 应为39个Base64字母表字符"},
      {"no settings file", [&] { fs::remove(settings_.path()); }, "settings", "file",
       "cannot read " + settings_.path()},
      {"no client installed", [&] { WriteRegistry(false); }, "client", "registration",
       "no Path value under"},
      {"no taxpayer",
       [&] {
         fs::remove_all(client_ + "/Bin/");
         fs::create_directories(client_ + "/Bin");
       },
       "taxpayers", "taxpayers", "no folder <taxNo>.<machine> below"},
      {"unreachable local client",
       [&] {
         WriteSettings({{"LOCAL_CLIENT_URL", "http://127.0.0.1:" + std::to_string(unused)}});
       },
       "reachability", "local client", "无法连接到服务器"},
      {"unreachable cloud",
       [&] {
         WriteSettings({{"URL_YKP", "https://127.0.0.1:" + std::to_string(unused)}});
       },
       "reachability", "log service", "(Failed to connect to 127.0.0.1 port"},
      {"wrong CA",
       [&] {
         WriteSettings({{"CA_BUNDLE", root_.File("other-ca.pem")}});
       },
       "reachability", "collection service", "SSL certificate problem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings({});
    WriteRegistry(true);
    WriteClient();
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
  }
}

}  // namespace
