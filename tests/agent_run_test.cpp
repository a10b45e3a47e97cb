// The built agent, installed in a temporary folder, against the simulated cloud and local client.
#include <gtest/gtest.h>
#include <json/value.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sandbox/lib/cloud_simulator.h"
#include "sandbox/lib/local_client_simulator.h"
#include "testsupport/agent_process.h"
#include "testsupport/deploy_settings_fixture.h"
#include "testsupport/loopback_server.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_ca.h"
#include "testsupport/write_file.h"

namespace {

using sandbox::CloudAnswer;
using sandbox::CloudExchange;
using sandbox::CloudInterface;

constexpr char kTaxA[] = "91330106MA2H3K7Q5X";
constexpr char kTaxB[] = "91310115MA1K4LXY3B";
// The agent waits 2 s before its run; a whole run here takes a few seconds.
constexpr int kRunTimeoutMs = 60000;

std::string RegString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

Json::Value Task(const std::string& ruleId, const std::string& url) {
  Json::Value task(Json::objectValue);
  task["ruleId"] = ruleId;
  task["url"] = url;
  task["request"]["pageSize"] = 2;
  task["attach"] = "att-" + ruleId;
  return task;
}

Json::Value Batch(std::vector<Json::Value> tasks) {
  Json::Value batch(Json::arrayValue);
  for (Json::Value& task : tasks) batch.append(std::move(task));
  return batch;
}

class AgentRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!AgentProcess::Supported()) GTEST_SKIP() << "no child processes on this platform";
    namespace fs = std::filesystem;
    install_ = root_.File("install/");
    agent_ = install_ + "quillmark";
    fs::create_directories(install_);
    fs::copy_file(std::string(QM_BIN_DIR) + "/quillmark", agent_);

    TestIdentity server = ca_.IssueServer({"127.0.0.1"});
    ASSERT_TRUE(server.WriteCertificatePem(root_.File("server.pem")));
    ASSERT_TRUE(server.WriteKeyPem(root_.File("server.key")));
    ASSERT_TRUE(ca_.identity().WriteCertificatePem(root_.File("ca.pem")));
    sandbox::CloudSimulatorOptions options;
    options.keys.collectKey = settings_.collectKeyText();
    options.keys.logKey = settings_.logKeyText();
    options.certFile = root_.File("server.pem");
    options.keyFile = root_.File("server.key");
    cloud_ = std::make_unique<sandbox::CloudSimulator>(options);
    std::string error;
    ASSERT_TRUE(cloud_->Start(error)) << error;
    ASSERT_TRUE(local_.Start(error)) << error;
    UseLocalClient(local_.BaseUrl());

    // netcfg.ini beside the executable overrides the default addresses of the settings.
    ASSERT_TRUE(
        WriteFileBytes(install_ + "netcfg.ini", "[NET_CONFIG]\r\nURL_D=" + cloud_->BaseUrl() +
                                                    "\r\nURL_YKP=" + cloud_->BaseUrl() + "\r\n"));
    const std::string client = root_.File("client");
    ASSERT_TRUE(WriteFileBytes(client + "/Bin/.keep", ""));
    ASSERT_TRUE(
        WriteFileBytes(install_ + "registry.reg",
                       "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                       "Paths\\tarnwell.skfp.exe]\r\n\"Path\"=" +
                           RegString(client) + "\r\n\"code\"=\"\"\r\n\"orgcode\"=\"\"\r\n"));
  }

  // Writes quillmark.ini (mode 600) into the install folder.
  void UseLocalClient(const std::string& url) {
    const std::string unused = "https://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort());
    settings_.Write({{"URL_D", unused},
                     {"URL_YKP", unused},
                     {"CA_BUNDLE", root_.File("ca.pem")},
                     {"LOCAL_CLIENT_URL", url}});
    const std::string target = install_ + "quillmark.ini";
    std::filesystem::remove(target);
    std::filesystem::copy_file(settings_.path(), target);
    std::filesystem::permissions(
        target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  void AddTaxpayer(const std::string& taxNo) {
    ASSERT_TRUE(WriteFileBytes(root_.File("client/Bin/" + taxNo + ".0/agree.ini"),
                               "[CONTENT]\r\nQYZQ=1\r\n"));
  }

  // Starts the agent from another working directory.
  void StartAgent(AgentProcess& agent, const std::string& output = "agent.out") {
    ASSERT_TRUE(agent.Start(agent_, {}, root_.path(), root_.File(output)));
  }

  int RunToEnd() {
    AgentProcess agent;
    StartAgent(agent);
    int status = -1;
    EXPECT_TRUE(agent.Wait(kRunTimeoutMs, status)) << "the agent did not end";
    return status;
  }

  std::string Log() const { return ReadFileBytes(install_ + "log/quillmark.log"); }

  TestDeploySettings settings_;
  TempDir root_;
  TestCa ca_;
  std::string install_;
  std::string agent_;
  std::unique_ptr<sandbox::CloudSimulator> cloud_;
  sandbox::LocalClientSimulator local_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(AgentRunTest, AHappyRunUploadsEveryResultSendsNoRunLogAndEnds) {
  AddTaxpayer(kTaxA);
  cloud_->Enqueue(CloudInterface::kFetchDecision, kTaxA,
                  CloudAnswer::Success(Batch(
                      {Task("R1", "/api/invoice/sales"), Task("R2", "/api/invoice/purchase")})));

  EXPECT_EQ(RunToEnd(), 0);

  EXPECT_EQ(cloud_->Exchanges(CloudInterface::kInfoQuery).size(), 1u);
  EXPECT_EQ(cloud_->Exchanges(CloudInterface::kFetchDecision).size(), 1u);
  std::vector<CloudExchange> uploads = cloud_->Exchanges(CloudInterface::kResultUpload);
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[1].request.inner["ruleId"], "R2");
  EXPECT_EQ(uploads[1].request.inner["attach"], "att-R2");
  EXPECT_TRUE(uploads[1].request.inner["response"].isObject());
  EXPECT_EQ(local_.Requests().size(), 2u);
  EXPECT_TRUE(cloud_->Exchanges(CloudInterface::kRunLog).empty());

  const std::string log = Log();
  for (const char* line :
       {"] Quillmark\n", "] in CMainDlg::TheadProc\n", "] out CMainDlg::TheadProc\n"}) {
    EXPECT_TRUE(Contains(log, line)) << line << " missing in:\n" << log;
  }
  EXPECT_LT(log.find("in CMainDlg::TheadProc"), log.find("out CMainDlg::TheadProc"));
}

TEST_F(AgentRunTest, ARunWithFailuresSendsItsSummaryAsTheRunLog) {
  AddTaxpayer(kTaxA);
  AddTaxpayer(kTaxB);
  local_.FailPath("/api/invoice/sales", 500);
  cloud_->SetDefault(CloudInterface::kFetchDecision, kTaxA,
                     CloudAnswer::Success(Batch({Task("R1", "/api/invoice/sales")})));
  Json::Value unauthorised = sandbox::PermissiveConfig();
  unauthorised["authData"] = "0";
  cloud_->SetDefault(CloudInterface::kInfoQuery, kTaxB, CloudAnswer::Success(unauthorised));

  EXPECT_EQ(RunToEnd(), 0);

  const std::string lineA = std::string(kTaxA) + " 请求中台错误： " +
                            "500-服务器错误，服务器不能实现一种明显无效的请求," +
                            "请检查网络设置并重新连接!；";
  const std::string lineB = std::string(kTaxB) + " 未授权: 0，不能取数； ";
  std::vector<CloudExchange> queries = cloud_->Exchanges(CloudInterface::kInfoQuery);
  ASSERT_EQ(queries.size(), 2u);
  std::vector<CloudExchange> logs = cloud_->Exchanges(CloudInterface::kRunLog);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].request.inner["topic"], "Zelyszt");
  EXPECT_EQ(logs[0].request.inner["errMsg"],
            queries[0].taxNo == kTaxA ? lineA + lineB : lineB + lineA);
  EXPECT_TRUE(cloud_->Exchanges(CloudInterface::kResultUpload).empty());
}

TEST_F(AgentRunTest, ARunThatCannotStartSaysWhyOnStandardErrorAndEndsWithZero) {
  settings_.Write({{"LOG_KEY", kAbsentSetting}});
  const std::string target = install_ + "quillmark.ini";
  std::filesystem::remove(target);
  std::filesystem::copy_file(settings_.path(), target);
  AddTaxpayer(kTaxA);

  EXPECT_EQ(RunToEnd(), 0);

  EXPECT_EQ(ReadFileBytes(root_.File("agent.out")),
            "quillmark: the collection run cannot start: 部署配置quillmark.ini缺少[DEPLOY] "
            "LOG_KEY\n");
  EXPECT_TRUE(Contains(Log(), "load settings failed,部署配置quillmark.ini缺少[DEPLOY] LOG_KEY"));
  EXPECT_TRUE(cloud_->Exchanges().empty());
}

TEST_F(AgentRunTest, ARunInProgressKeepsOthersOutAndEndsOnSigterm) {
  // A local client that takes the request and does not answer until the test ends.
  LoopbackServer silent;
  std::mutex mutex;
  std::condition_variable changed;
  bool requested = false;
  bool released = false;
  silent.server().Post(".*", [&](const httplib::Request&, httplib::Response& response) {
    std::unique_lock<std::mutex> lock(mutex);
    requested = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
    response.set_content("{}", "application/json");
  });
  // Let the handler go before the server stops, however the test ends.
  std::shared_ptr<void> release(nullptr, [&](void*) {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  });
  ASSERT_TRUE(silent.Start());
  UseLocalClient(silent.Url());
  AddTaxpayer(kTaxA);
  cloud_->Enqueue(CloudInterface::kFetchDecision, kTaxA,
                  CloudAnswer::Success(Batch({Task("R1", "/api/invoice/sales")})));

  AgentProcess first;
  StartAgent(first);
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return requested; }));
  }
  EXPECT_EQ(std::filesystem::path(first.WorkingDirectory()),
            std::filesystem::path(install_).parent_path());
  const size_t exchangesBefore = cloud_->Exchanges().size();

  AgentProcess second;
  StartAgent(second, "second.out");
  int status = -1;
  ASSERT_TRUE(second.Wait(5000, status)) << "a second agent must end at once";
  EXPECT_EQ(status, 0);

  AgentProcess version;
  ASSERT_TRUE(version.Start(agent_, {"--version"}, root_.path(), root_.File("version.out")));
  ASSERT_TRUE(version.Wait(5000, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(root_.File("version.out")), "Quillmark 5.0.0.5\n");

  // The check ignores the guard: it reports (here one problem, the missing suite version)
  // instead of ending at once as a second agent does.
  AgentProcess check;
  ASSERT_TRUE(check.Start(agent_, {"--check"}, root_.path(), root_.File("check.out")));
  ASSERT_TRUE(check.Wait(kRunTimeoutMs, status));
  EXPECT_EQ(status, 1);
  const std::string report = ReadFileBytes(root_.File("check.out"));
  EXPECT_TRUE(Contains(report, "  PROBLEM  suite version")) << report;
  EXPECT_TRUE(Contains(report, "  ok       collection service  " + cloud_->BaseUrl())) << report;
  EXPECT_TRUE(Contains(report, "  ok       local client        " + silent.Url())) << report;
  for (const std::string* key : {&settings_.collectKeyText(), &settings_.logKeyText()}) {
    EXPECT_FALSE(Contains(report, key->substr(0, 8))) << "key material in the report";
  }

  EXPECT_TRUE(first.Running());
  ASSERT_TRUE(first.Terminate());
  ASSERT_TRUE(first.Wait(10000, status)) << "SIGTERM must end the agent";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cloud_->Exchanges().size(), exchangesBefore);
  EXPECT_TRUE(cloud_->Exchanges(CloudInterface::kRunLog).empty());
}

}  // namespace
