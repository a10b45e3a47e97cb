#include "collect/testing/run_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "diag/aprintf.h"
#include "platform/sleep.h"
#include "testsupport/write_file.h"

namespace {

// A run that loops for ever would otherwise hang the test.
constexpr size_t kMaxRecordedWaits = 200;

}  // namespace

sandbox::CloudSimulatorOptions PlainCloudOptions(const TestDeploySettings& settings) {
  sandbox::CloudSimulatorOptions options;
  options.keys.collectKey = settings.collectKeyText();
  options.keys.logKey = settings.logKeyText();
  return options;
}

void RunFixture::SetUp() {
  if (!ScopedRegistryFile::Supported()) GTEST_SKIP() << "needs the registry stand-in file";
  std::string error;
  ASSERT_TRUE(cloud_.Start(error)) << error;
  ASSERT_TRUE(local_.Start(error)) << error;
  settings_.Write({{"LOCAL_CLIENT_URL", local_.BaseUrl()}});
  PointServicesAt(cloud_.BaseUrl());
  registry_ = std::make_unique<ScopedRegistryFile>(client_.File("registry.reg"));
  RegisterClient("", "");
  SetSleepHook([this](int64_t ms) {
    if (onSleep_) onSleep_(ms);
    std::lock_guard<std::mutex> lock(mutex_);
    sleeps_.push_back(ms);
    if (sleeps_.size() > kMaxRecordedWaits) {
      std::fprintf(stderr, "the run does not end: more than %zu waits\n", kMaxRecordedWaits);
      std::abort();
    }
  });
  SetDiagnosticLineObserver([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    logLines_.push_back(line);
  });
}

void RunFixture::TearDown() {
  SetSleepHook(nullptr);
  SetDiagnosticLineObserver(nullptr);
}

void RunFixture::PointServicesAt(const std::string& base) {
  ASSERT_TRUE(WriteFileBytes(settings_.directory() + "netcfg.ini",
                             "[NET_CONFIG]\nURL_D=" + base + "\nURL_YKP=" + base + "\n"));
}

void RunFixture::AddTaxpayer(const std::string& taxNo, int machineNo, const std::string& agreeIni) {
  const std::string folder =
      client_.File("client/Bin/" + taxNo + "." + std::to_string(machineNo) + "/");
  ASSERT_TRUE(WriteFileBytes(folder + "agree.ini", agreeIni));
}

void RunFixture::RegisterClient(const std::string& code, const std::string& orgcode) {
  std::string directory = client_.File("client");
  ASSERT_TRUE(WriteFileBytes(directory + "/Bin/.keep", ""));
  std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
      "Paths\\kvesto.exe]\r\n"
      "\"Path\"=" +
      RegString(directory) +
      "\r\n"
      "\"code\"=" +
      RegString(code) +
      "\r\n"
      "\"machine\"=\"0\"\r\n"
      "\"orgcode\"=" +
      RegString(orgcode) + "\r\n";
  ASSERT_TRUE(WriteFileBytes(client_.File("registry.reg"), text));
}

Json::Value RunFixture::Config(const Json::Value& overrides) {
  Json::Value config = sandbox::PermissiveConfig();
  for (const std::string& name : overrides.getMemberNames()) config[name] = overrides[name];
  return config;
}

Json::Value RunFixture::Task(const std::string& ruleId, const std::string& url,
                             const Json::Value& request, const std::string& attach) {
  Json::Value task(Json::objectValue);
  task["ruleId"] = ruleId;
  task["url"] = url;
  task["request"] = request;
  task["attach"] = attach;
  return task;
}

Json::Value RunFixture::Batch(std::vector<Json::Value> tasks) {
  Json::Value batch(Json::arrayValue);
  for (Json::Value& task : tasks) batch.append(std::move(task));
  return batch;
}

std::vector<Json::Value> RunFixture::Sent(CloudInterface which) const {
  std::vector<Json::Value> inner;
  for (const CloudExchange& exchange : cloud_.Exchanges(which)) {
    inner.push_back(exchange.request.inner);
  }
  return inner;
}

std::vector<std::string> RunFixture::SentTaxNos(CloudInterface which) const {
  std::vector<std::string> taxNos;
  for (const CloudExchange& exchange : cloud_.Exchanges(which)) taxNos.push_back(exchange.taxNo);
  return taxNos;
}

int RunFixture::LogCount(const std::string& line) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const std::string& logged : logLines_) count += logged == line ? 1 : 0;
  return count;
}

std::vector<std::string> RunFixture::LogLinesStartingWith(const std::string& prefix) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  for (const std::string& logged : logLines_) {
    if (logged.rfind(prefix, 0) == 0) lines.push_back(logged);
  }
  return lines;
}

std::vector<int64_t> RunFixture::Sleeps() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sleeps_;
}
