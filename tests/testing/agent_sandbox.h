// The layout of the end-to-end tests: the built agent installed in a temporary folder, with its
// settings, registry stand-in, invoicing-client folder, the simulated cloud (HTTPS) and the
// simulated local client. The agent is the Linux one of this build, or Quillmark.exe under Wine
// (see agent_launcher.h).
#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "record/run_record.h"
#include "sandbox/lib/cloud_simulator.h"
#include "sandbox/lib/local_client_simulator.h"
#include "tests/testing/agent_launcher.h"
#include "testsupport/agent_process.h"
#include "testsupport/deploy_settings_fixture.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_ca.h"

inline constexpr char kTaxA[] = "91330106MA2H3K7Q5X";
inline constexpr char kTaxB[] = "91310115MA1K4LXY3B";

// A fetch task with a small request and the attach "att-<ruleId>".
Json::Value Task(const std::string& ruleId, const std::string& url);
Json::Value Batch(std::vector<Json::Value> tasks);
bool Contains(const std::string& text, const std::string& part);

class AgentSandboxTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Writes quillmark.ini (mode 600) into the install folder.
  void UseLocalClient(const std::string& url);
  // A taxpayer folder <taxNo>.0 with an agree.ini below the client's Bin folder.
  void AddTaxpayer(const std::string& taxNo);
  // Starts the agent (or `program`, a copy of it) from another working directory, with
  // `languageEnvironment_` and `agentEnvironment_` added.
  void StartAgent(AgentProcess& agent, const std::string& output = "agent.out",
                  const std::string& program = std::string());
  // Runs the agent to its end; its exit status, or -1 (with a failure) when it did not end.
  int RunToEnd();
  std::string Log() const;
  // The agent's run record (log/last-run.json) and the text of both record files.
  RunRecord LastRun() const;
  std::string RecordTexts() const;
  // Runs the agent with `arguments` (a command such as --status) to its end; its exit status,
  // `output` its standard output and error.
  int Command(const std::vector<std::string>& arguments, std::string& output);
  // Command() of "--status" followed by `arguments`.
  int Status(const std::vector<std::string>& arguments, std::string& output);
  // Fails when `text` holds a key or invoice content (the local client's answers or the tasks'
  // requests).
  void ExpectNoSecretOrInvoice(const std::string& text, const char* what) const;

  TestDeploySettings settings_;
  TempDir root_;
  TestCa ca_;
  std::string install_;
  std::string agent_;
  std::unique_ptr<sandbox::CloudSimulator> cloud_;
  sandbox::LocalClientSimulator local_;
  std::vector<std::string> agentEnvironment_;  // "NAME=value" entries for the agent's runs
  // The language of the agent's runs and commands: English by QUILLMARK_LANG, whatever this
  // machine's; language tests give a system language instead (AgentLauncher::SystemLanguage).
  std::vector<std::string> languageEnvironment_ = {"QUILLMARK_LANG=en"};
  std::unique_ptr<AgentLauncher> launcher_;
  // The agent waits 2 s before its run; a whole run here takes a few seconds (more under Wine).
  int runTimeoutMs_ = 60000;
};
