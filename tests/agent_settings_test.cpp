// The built agent and the files it trusts, and the proxies it uses: what a run refuses is what
// `--check` reports, in the same words.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/testing/agent_sandbox.h"
#include "testsupport/connect_proxy.h"
#include "testsupport/file_owner.h"
#include "testsupport/write_file.h"

namespace {

using sandbox::CloudAnswer;
using sandbox::CloudInterface;

namespace fs = std::filesystem;

class AgentSettingsTest : public AgentSandboxTest {};

TEST_F(AgentSettingsTest, FilesAnotherAccountCouldChangeAreRefusedAsTheCheckReportsThem) {
  const bool root = file_owner::RunningAsRoot();
  const std::string settings = install_ + "quillmark.ini";
  const std::string netcfg = install_ + "netcfg.ini";
  const std::string registry = install_ + "registry.reg";
  const struct {
    const char* what;
    std::string file;
    std::function<void()> change;
    std::string reason;        // in the log line "file not read, <reason>: <file>" and the check
    const char* startFailure;  // the run's line on standard error, or nullptr when it runs on;
                               // its Chinese error text gives the reason in Chinese
    const char* chineseReason;
    bool rootOnly;
  } cases[] = {
      {"settings readable by group", settings,
       [&] { fs::permissions(settings, fs::perms::group_read, fs::perm_options::add); },
       "group or others have access (mode 0640; chmod 600)",
       "quillmark: the collection run cannot start: 无法读取部署配置文件",
       "同组用户或其他用户有访问权限（权限 0640；请执行 chmod 600）", false},
      {"settings of another account", settings,
       [&] { ASSERT_TRUE(file_owner::GiveToAnotherAccount(settings)); },
       "owned by nobody (uid 65534), not by the agent's account root (uid 0)",
       "quillmark: the collection run cannot start: 无法读取部署配置文件",
       "所有者是 nobody (uid 65534)，不是 Quillmark 的运行账户 root (uid 0)", true},
      {"CA bundle writable by others", root_.File("ca.pem"),
       [&] {
         fs::permissions(root_.File("ca.pem"), fs::perms::others_write, fs::perm_options::add);
       },
       "group or others can write it (mode 0646; chmod go-w)",
       "quillmark: the collection run cannot start: 部署配置quillmark.ini中CA_BUNDLE的文件无法使用",
       "同组用户或其他用户可以写入（权限 0646；请执行 chmod go-w）", false},
      // Ignored: the addresses of quillmark.ini (an unused port here) apply.
      {"netcfg.ini writable by group", netcfg,
       [&] { fs::permissions(netcfg, fs::perms::group_write, fs::perm_options::add); },
       "group or others can write it (mode 0664; chmod go-w)", nullptr, nullptr, false},
      // Ignored: no invoicing client, so no taxpayer.
      {"registry.reg writable by others", registry,
       [&] { fs::permissions(registry, fs::perms::others_write, fs::perm_options::add); },
       "group or others can write it (mode 0646; chmod go-w)", nullptr, nullptr, false},
  };
  AddTaxpayer(kTaxA);
  agentEnvironment_.push_back("QUILLMARK_TEST_MAX_WAIT_MS=100");  // retries of refused addresses
  for (const auto& c : cases) {
    if (c.rootOnly && !root) continue;  // only root can give a file away
    SCOPED_TRACE(c.what);
    UseLocalClient(local_.BaseUrl());  // a fresh quillmark.ini, mode 600
    fs::permissions(root_.File("ca.pem"), fs::perms::others_write, fs::perm_options::remove);
    for (const std::string& file : {netcfg, registry}) {
      fs::permissions(file, fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
    fs::remove_all(install_ + "log");
    c.change();

    EXPECT_EQ(RunToEnd(), 0);

    const std::string line = "file not read, " + c.reason + ": " + c.file;
    EXPECT_TRUE(Contains(Log(), "] " + line + "\n")) << Log();
    const std::string output = ReadFileBytes(root_.File("agent.out"));
    if (c.startFailure != nullptr) {
      EXPECT_TRUE(Contains(output, c.startFailure)) << output;
      EXPECT_TRUE(Contains(output, c.chineseReason)) << output;
    } else {
      EXPECT_EQ(output, "");
    }
    EXPECT_TRUE(cloud_->Exchanges().empty());
    EXPECT_TRUE(local_.Requests().empty());

    std::string report;
    EXPECT_EQ(Command({"--check"}, report), 1);
    EXPECT_TRUE(Contains(report, c.reason)) << report;
    EXPECT_FALSE(Contains(report, "file not read")) << "the report alone, no log lines:\n"
                                                    << report;
  }
}

TEST_F(AgentSettingsTest, TheCloudGoesThroughThePROXYSettingOnlyAndTheEnvironmentIsIgnored) {
  ConnectProxy proxy;
  ConnectProxy environmentProxy;
  ASSERT_TRUE(proxy.Start());
  ASSERT_TRUE(environmentProxy.Start());
  agentEnvironment_ = ScopedProxyEnvironment::Entries(environmentProxy.Url());
  AddTaxpayer(kTaxA);
  const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(cloud_->Port()) + " HTTP/1.1";

  for (bool withProxy : {false, true}) {
    SCOPED_TRACE(withProxy ? "PROXY set" : "no PROXY");
    UseLocalClient(local_.BaseUrl());
    if (withProxy) {
      const std::string settings = install_ + "quillmark.ini";
      ASSERT_TRUE(
          WriteFileBytes(settings, ReadFileBytes(settings) + "PROXY=" + proxy.Url() + "\n"));
    }
    cloud_->Enqueue(CloudInterface::kFetchDecision, kTaxA,
                    CloudAnswer::Success(Batch({Task("R1", "/api/invoice/sales")})));
    const size_t localBefore = local_.Requests().size();
    const size_t uploadsBefore = cloud_->Exchanges(CloudInterface::kResultUpload).size();

    EXPECT_EQ(RunToEnd(), 0);

    EXPECT_EQ(local_.Requests().size(), localBefore + 1) << Log();
    EXPECT_EQ(cloud_->Exchanges(CloudInterface::kResultUpload).size(), uploadsBefore + 1);
    // One connection per exchange (configuration, fetch decision, upload), each a tunnel to the
    // cloud; the local client never appears.
    EXPECT_EQ(proxy.Requests(), std::vector<std::string>(withProxy ? 3 : 0, tunnel));
    EXPECT_TRUE(environmentProxy.Requests().empty());
  }
}

}  // namespace
