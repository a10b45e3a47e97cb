// A complete machine for in-process collection runs: deployment settings, a registered invoicing
// client with taxpayer folders, a loopback cloud and a loopback local client, waits recorded
// instead of slept, and the diagnostic lines.
#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "collect/collect_worker.h"
#include "sandbox/lib/cloud_simulator.h"
#include "sandbox/lib/local_client_simulator.h"
#include "testsupport/deploy_settings_fixture.h"
#include "testsupport/registry_file.h"
#include "testsupport/temp_dir.h"

namespace Json {
// Readable values in test failures.
inline void PrintTo(const Value& value, std::ostream* out) { *out << value.toStyledString(); }
}  // namespace Json

using sandbox::CloudAnswer;
using sandbox::CloudExchange;
using sandbox::CloudInterface;

// Tax numbers of the tests' taxpayers (18 upper-case letters and digits).
inline constexpr const char kTaxA[] = "91330106MA2H3K7Q5X";
inline constexpr const char kTaxB[] = "91310115MA1K4LXY3B";
inline constexpr const char kTaxC[] = "91440300MA5F8TQ21C";

// A cloud over plain HTTP with the keys of `settings`.
sandbox::CloudSimulatorOptions PlainCloudOptions(const TestDeploySettings& settings);

class RunFixture : public ::testing::Test {
 public:
  // Collection configuration content: the permissive one with `overrides` applied.
  static Json::Value Config(const Json::Value& overrides = Json::Value(Json::objectValue));
  static Json::Value Task(const std::string& ruleId, const std::string& url,
                          const Json::Value& request = Json::Value(Json::objectValue),
                          const std::string& attach = "");
  static Json::Value Batch(std::vector<Json::Value> tasks);

 protected:
  void SetUp() override;
  void TearDown() override;

  // A taxpayer folder "<taxNo>.<machineNo>" below the client's Bin folder, with `agreeIni` as
  // its agree.ini when not empty.
  void AddTaxpayer(const std::string& taxNo, int machineNo, const std::string& agreeIni = "");
  // netcfg.ini pointing both services at `base`: the plain-HTTP simulator stands in for the cloud
  // there, since quillmark.ini takes https:// addresses only.
  void PointServicesAt(const std::string& base);
  // Registers the client under the first App Paths key with these code and orgcode values.
  void RegisterClient(const std::string& code, const std::string& orgcode);

  // Decoded inner requests of one interface, in the order received.
  std::vector<Json::Value> Sent(CloudInterface which) const;
  std::vector<std::string> SentTaxNos(CloudInterface which) const;
  // Diagnostic lines equal to `line`.
  int LogCount(const std::string& line) const;
  std::vector<std::string> LogLinesStartingWith(const std::string& prefix) const;
  std::vector<int64_t> Sleeps() const;

  TestDeploySettings settings_;
  TempDir client_;
  std::unique_ptr<ScopedRegistryFile> registry_;
  sandbox::CloudSimulator cloud_{PlainCloudOptions(settings_)};
  sandbox::LocalClientSimulator local_;
  CollectWorker worker_;
  // Called on every recorded wait, before it is recorded (e.g. to end a blocking process).
  std::function<void(int64_t)> onSleep_;

 private:
  mutable std::mutex mutex_;
  std::vector<int64_t> sleeps_;
  std::vector<std::string> logLines_;
};
