// The built agent, installed in a temporary folder, against the simulated cloud and local client.
#include <gtest/gtest.h>
#include <json/value.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testing/agent_sandbox.h"
#include "tests/testing/held_local_client.h"

namespace {

using sandbox::CloudAnswer;
using sandbox::CloudExchange;
using sandbox::CloudInterface;

using AgentRunTest = AgentSandboxTest;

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

  // The record and the log tell the run; neither holds a key or invoice content.
  const RunRecord record = LastRun();
  EXPECT_EQ(record.state, RunState::kCompleted);
  EXPECT_EQ(record.version, "5.0.0.5");
  EXPECT_EQ(record.failures, 0);
  EXPECT_EQ(record.runLog, RunLogState::kNotNeeded);
  ASSERT_EQ(record.taxpayers.size(), 1u);
  const TaxpayerRecord& a = record.taxpayers[0];
  EXPECT_EQ(a.taxNo, kTaxA);
  EXPECT_EQ(a.outcome, TaxpayerOutcome::kCollected);
  EXPECT_EQ(a.tasksDone, 2);
  const size_t bytes = uploads[0].body.size() + uploads[1].body.size();
  EXPECT_EQ(a.bytesUploaded, static_cast<int64_t>(bytes));
  ExpectNoSecretOrInvoice(RecordTexts(), "the run record");
  ExpectNoSecretOrInvoice(log, "the log");
  const std::string tax = kTaxA;
  for (const std::string& line : std::vector<std::string>{
           "] run start, version 5.0.0.5, pid " + std::to_string(record.pid) + "\n",
           "] upload of rule R2 for " + tax + ": " + std::to_string(uploads[1].body.size()) +
               " bytes, not compressed, accepted\n",
           "] taxpayer " + tax + " machine 0: collected, 2 tasks done, 0 failed, " +
               std::to_string(bytes) + " bytes uploaded\n",
           std::string("] run log not needed: nothing failed\n"),
           "] run end: completed without a failure; 1 taxpayer, 2 tasks done, 0 failed, " +
               std::to_string(bytes) + " bytes uploaded, no run log needed, "}) {
    EXPECT_TRUE(Contains(log, line)) << line << " missing in:\n" << log;
  }

  std::string status;
  EXPECT_EQ(Status({}, status), 0) << status;
  EXPECT_EQ(
      status.rfind(
          "Quillmark: the last run completed without a failure, ended " + record.ended + ", ", 0),
      0u)
      << status;
  EXPECT_EQ(Command({"--settings-ready"}, status), 0) << status;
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
  std::string status;
  EXPECT_EQ(Status({}, status), 3) << status;
  EXPECT_EQ(status, "Quillmark: no run is recorded in " + install_ + "log/\n");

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

  // The systemd unit's condition refuses the same settings for the same reason.
  std::string ready;
  EXPECT_EQ(Command({"--settings-ready"}, ready), 1);
  EXPECT_EQ(ready,
            "quillmark: the settings are not ready, no run: 部署配置quillmark.ini缺少[DEPLOY] "
            "LOG_KEY\n");
  // The unit's condition lets the run go: it records why it cannot start, and the unit fails.
  EXPECT_EQ(Command({"--configured"}, ready), 0);
  EXPECT_EQ(ready, "quillmark: configured\n");

  const RunRecord record = LastRun();
  EXPECT_EQ(record.state, RunState::kCouldNotStart);
  EXPECT_EQ(record.reason, "部署配置quillmark.ini缺少[DEPLOY] LOG_KEY");
  EXPECT_TRUE(record.taxpayers.empty());
  EXPECT_EQ(Status({}, status), 1) << status;
  EXPECT_EQ(
      status.rfind("Quillmark: the last run could not start: 部署配置quillmark.ini缺少[DEPLOY] "
                   "LOG_KEY, ended ",
                   0),
      0u)
      << status;
}

TEST_F(AgentRunTest, ARunInProgressKeepsOthersOutAndEndsOnSigterm) {
  // A local client that takes the request and does not answer until the test ends.
  HeldLocalClient silent;
  ASSERT_TRUE(silent.Start());
  UseLocalClient(silent.Url());
  AddTaxpayer(kTaxA);
  cloud_->Enqueue(CloudInterface::kFetchDecision, kTaxA,
                  CloudAnswer::Success(Batch({Task("R1", "/api/invoice/sales")})));

  AgentProcess first;
  StartAgent(first);
  ASSERT_TRUE(silent.WaitForRequest());
  EXPECT_EQ(std::filesystem::path(first.WorkingDirectory()),
            std::filesystem::path(install_).parent_path());
  const size_t exchangesBefore = cloud_->Exchanges().size();

  // --status reads the record of the run in progress and says so; there is no run before it.
  std::string report;
  EXPECT_EQ(Status({}, report), 3) << report;
  EXPECT_EQ(report.rfind("Quillmark: an agent is running now (pid " + std::to_string(first.pid()) +
                             ", started ",
                         0),
            0u)
      << report;
  EXPECT_TRUE(Contains(report, " ago); no earlier run is recorded\n")) << report;

  AgentProcess second;
  StartAgent(second, "second.out");
  int status = -1;
  ASSERT_TRUE(second.Wait(5000, status)) << "a second agent must end at once";
  EXPECT_EQ(status, 0);
  // It leaves a trace in the log and the history, and the running agent's record stays.
  EXPECT_TRUE(Contains(Log(), "] another agent is running (process " + std::to_string(first.pid()) +
                                  "), this start (pid " + std::to_string(second.pid()) +
                                  ") ends at once\n"))
      << Log();
  EXPECT_EQ(LastRun().pid, first.pid());
  EXPECT_EQ(LastRun().state, RunState::kRunning);

  std::string version;
  EXPECT_EQ(Command({"--version"}, version), 0);
  EXPECT_EQ(version, "Quillmark 5.0.0.5\n");

  // The check ignores the guard: it reports (here one problem, the missing suite version)
  // instead of ending at once as a second agent does.
  EXPECT_EQ(Command({"--check"}, report), 1);
  EXPECT_TRUE(Contains(report, "  PROBLEM  suite version")) << report;
  EXPECT_TRUE(Contains(report, "  ok       collection service     " + cloud_->BaseUrl())) << report;
  EXPECT_TRUE(Contains(report, "  ok       local client           " + silent.Url())) << report;
  for (const std::string* key : {&settings_.collectKeyText(), &settings_.logKeyText()}) {
    EXPECT_FALSE(Contains(report, key->substr(0, 8))) << "key material in the report";
  }

  EXPECT_TRUE(first.Running());
  ASSERT_TRUE(first.Terminate());
  ASSERT_TRUE(first.Wait(10000, status)) << "SIGTERM must end the agent";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cloud_->Exchanges().size(), exchangesBefore);
  EXPECT_TRUE(cloud_->Exchanges(CloudInterface::kRunLog).empty());

  // SIGTERM left the record of the stopped run, the taxpayer it was working on included.
  const RunRecord record = LastRun();
  EXPECT_EQ(record.state, RunState::kStopped);
  EXPECT_EQ(record.reason, "SIGTERM");
  ASSERT_EQ(record.taxpayers.size(), 1u);
  EXPECT_EQ(record.taxpayers[0].outcome, TaxpayerOutcome::kInProgress);
  EXPECT_TRUE(record.taxpayers[0].fetchDecisionReceived);
  EXPECT_EQ(Status({"--history", "5"}, report), 1) << report;
  EXPECT_EQ(
      report.rfind("Quillmark: the last run stopped by SIGTERM before it completed, ended ", 0), 0u)
      << report;
  EXPECT_TRUE(Contains(report, "History, newest first (2 of 2):\n")) << report;
  EXPECT_TRUE(Contains(report, "did not run: another agent was running (process " +
                                   std::to_string(first.pid()) + ")\n"))
      << report;
}

}  // namespace
