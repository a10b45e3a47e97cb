#include "tests/testing/agent_sandbox.h"

#include <filesystem>

#include "record/run_record_json.h"
#include "record/run_recorder.h"
#include "testsupport/loopback_server.h"
#include "testsupport/registry_file.h"
#include "testsupport/write_file.h"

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

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void AgentSandboxTest::SetUp() {
  if (!AgentProcess::Supported()) GTEST_SKIP() << "no child processes on this platform";
  namespace fs = std::filesystem;
  launcher_ = AgentLauncher::FromEnvironment();
  runTimeoutMs_ = launcher_->RunTimeoutMs();
  install_ = root_.File("install/");
  fs::create_directories(install_);
  agent_ = launcher_->Install(install_);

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
  ASSERT_TRUE(WriteFileBytes(
      install_ + "netcfg.ini",
      "[NET_CONFIG]\r\nURL_D=" + cloud_->BaseUrl() + "\r\nURL_YKP=" + cloud_->BaseUrl() + "\r\n"));
  const std::string client = root_.File("client");
  ASSERT_TRUE(WriteFileBytes(client + "/Bin/.keep", ""));
  ASSERT_TRUE(launcher_->Register(
      install_,
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
      "Paths\\tarnwell.skfp.exe]\r\n\"Path\"=" +
          RegString(launcher_->AgentPath(client)) + "\r\n\"code\"=\"\"\r\n\"orgcode\"=\"\"\r\n",
      error))
      << error;
}

void AgentSandboxTest::UseLocalClient(const std::string& url) {
  const std::string unused = "https://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort());
  settings_.Write({{"URL_D", unused},
                   {"URL_YKP", unused},
                   {"CA_BUNDLE", launcher_->AgentPath(root_.File("ca.pem"))},
                   {"LOCAL_CLIENT_URL", url}});
  const std::string target = install_ + "quillmark.ini";
  std::filesystem::remove(target);
  std::filesystem::copy_file(settings_.path(), target);
  std::filesystem::permissions(
      target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

void AgentSandboxTest::AddTaxpayer(const std::string& taxNo) {
  ASSERT_TRUE(WriteFileBytes(root_.File("client/Bin/" + taxNo + ".0/agree.ini"),
                             "[CONTENT]\r\nQYZQ=1\r\n"));
}

void AgentSandboxTest::StartAgent(AgentProcess& agent, const std::string& output,
                                  const std::string& program) {
  std::vector<std::string> environment = languageEnvironment_;
  environment.insert(environment.end(), agentEnvironment_.begin(), agentEnvironment_.end());
  ASSERT_TRUE(launcher_->Start(agent, program.empty() ? agent_ : program, {}, root_.path(),
                               root_.File(output), environment));
}

int AgentSandboxTest::RunToEnd() {
  AgentProcess agent;
  StartAgent(agent);
  int status = -1;
  EXPECT_TRUE(agent.Wait(runTimeoutMs_, status)) << "the agent did not end";
  return status;
}

std::string AgentSandboxTest::Log() const { return ReadFileBytes(install_ + "log/quillmark.log"); }

RunRecord AgentSandboxTest::LastRun() const {
  RunRecord record;
  Message error;
  const std::string text = ReadFileBytes(install_ + "log/" + kLastRunFileName);
  EXPECT_TRUE(ParseRunRecord(text, record, error)) << error << " in:\n" << text;
  return record;
}

std::string AgentSandboxTest::RecordTexts() const {
  return ReadFileBytes(install_ + "log/" + kLastRunFileName) +
         ReadFileBytes(install_ + "log/" + kHistoryFileName);
}

int AgentSandboxTest::Command(const std::vector<std::string>& arguments, std::string& output) {
  AgentProcess command;
  EXPECT_TRUE(launcher_->Start(command, agent_, arguments, root_.path(), root_.File("command.out"),
                               languageEnvironment_));
  int exitCode = -1;
  EXPECT_TRUE(command.Wait(runTimeoutMs_, exitCode)) << arguments[0] << " did not end";
  output = ReadFileBytes(root_.File("command.out"));
  return exitCode;
}

int AgentSandboxTest::Status(const std::vector<std::string>& arguments, std::string& output) {
  std::vector<std::string> all = {"--status"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return Command(all, output);
}

void AgentSandboxTest::ExpectNoSecretOrInvoice(const std::string& text, const char* what) const {
  for (const std::string* key : {&settings_.collectKeyText(), &settings_.logKeyText()}) {
    EXPECT_FALSE(Contains(text, key->substr(0, 12))) << "key material in " << what;
  }
  // The simulated invoices name companies and carry these members; the tasks' requests "pageSize".
  for (const char* content : {"有限公司", "sellerName", "invoiceNo", "pageSize"}) {
    EXPECT_FALSE(Contains(text, content)) << content << " in " << what << ":\n" << text;
  }
}
