#include "sandbox/lib/scenario.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include "sim_test_support.h"

namespace sandbox {
namespace {

Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
  return value;
}

const char kScenario[] = R"({
  "taxpayers": [
    { "taxNo": "91330106MA2H3K7Q5X",
      "config": {"timeInterval": "1", "taxCount": 10, "memory": "1", "authData": "1",
                 "processList": "kpsync.exe"},
      "fetch": [ [{"ruleId": "R1", "url": "/a"}], {"refuse": {"code": "2", "message": "稍后再试"}} ],
      "uploads": [ {"httpStatus": 500}, {"fault": "shortBody", "content": []} ] },
    { "taxNo": "92440300MA5FQ2RT8C",
      "config": [ {"refuse": {"code": "1", "message": "未开通"}}, {"authData": "0"} ] }
  ],
  "defaults": { "fetch": [ {"content": [{"ruleId": "D1"}]} ] },
  "runLog": {"refuse": {"code": "0001", "message": "忙"}},
  "localClient": { "seed": 9, "invoicesPerAnswer": 2, "failures": {"/bad": 502},
                   "faults": {"/gone": "closeWithoutAnswer"} }
})";

TEST(ScenarioTest, ScriptsAnswersPerTaxNumberAndCall) {
  TestDeploySettings settings;
  CloudSimulator cloud(PlainCloud(settings));
  std::string error;
  ASSERT_TRUE(ApplyCloudScenario(Parse(kScenario), cloud, error)) << error;
  ASSERT_TRUE(cloud.Start(error)) << error;
  const std::string a = "91330106MA2H3K7Q5X";
  const std::string b = "92440300MA5FQ2RT8C";

  s_CloudQscx_Req query;
  query.taxNo = a;
  for (int call = 0; call < 2; ++call) {  // an object applies to every call
    s_CloudQscx_Rsp config;
    Exchange(cloud, query, config);
    EXPECT_EQ(config.code, "0");
    EXPECT_EQ(config.timeInterval, 1);
    EXPECT_EQ(config.processList, "kpsync.exe");
  }
  query.taxNo = b;
  s_CloudQscx_Rsp refused, second;
  Exchange(cloud, query, refused);
  Exchange(cloud, query, second);
  EXPECT_EQ(refused.code, "1");
  EXPECT_EQ(second.authData, "0");

  s_CloudQspd_Rsp first, again, other;
  Exchange(cloud, FetchDecisionRequest(a), first);
  Exchange(cloud, FetchDecisionRequest(a), again);
  Exchange(cloud, FetchDecisionRequest(b), other);
  EXPECT_EQ(first.content[0]["ruleId"].asString(), "R1");
  EXPECT_EQ(again.code, "2");
  EXPECT_EQ(other.content[0]["ruleId"].asString(), "D1");

  s_CloudQssc_Req upload;
  upload.taxNo = a;
  s_CloudQssc_Rsp uploaded;
  PostResult raw;
  Exchange(cloud, upload, uploaded, &raw);
  EXPECT_EQ(raw.status, 500);
  s_CloudQssc_Rsp cut;
  Exchange(cloud, upload, cut, &raw);
  EXPECT_EQ(raw.status, 0) << "a body cut short is no answer";

  s_ZelCloudElkLog_Req log;
  log.topic = "Zelyszt";
  s_ZelCloudElkLog_Rsp logged;
  Exchange(cloud, log, logged);
  EXPECT_EQ(logged.code, "0001");

  LocalClientOptions options;
  ASSERT_TRUE(ReadLocalClientOptions(Parse(kScenario), options, error)) << error;
  EXPECT_EQ(options.seed, 9u);
  EXPECT_EQ(options.shape.invoiceCount, 2);
  LocalClientSimulator client(options);
  ASSERT_TRUE(ApplyLocalClientScenario(Parse(kScenario), client, error)) << error;
  ASSERT_TRUE(client.Start(error)) << error;
  EXPECT_EQ(PostBody(client.BaseUrl(), "/bad", "{}").status, 502);
  EXPECT_EQ(PostBody(client.BaseUrl(), "/gone", "{}").status, 0);
}

TEST(ScenarioTest, MistakesAreNamed) {
  struct Case {
    const char* scenario;
    const char* named;
  };
  const Case cases[] = {
      {R"([])", "JSON object"},
      {R"({"taxpayers": {}})", "\"taxpayers\" must be an array"},
      {R"({"taxpayers": [{"config": {}}]})", "taxpayers[0] needs a text \"taxNo\""},
      {R"({"taxpayers": [{"taxNo": "X", "fetch": {}}]})", "taxpayers[0].fetch must be an array"},
      {R"({"taxpayers": [{"taxNo": "X", "fech": []}]})", "unknown member \"fech\""},
      {R"({"taxpayers": [{"taxNo": "X", "uploads": [{"refuse": 1}]}]})", "taxpayers[0].uploads[0]"},
      {R"({"runLog": {"httpStatus": 42}})", "runLog"},
      {R"({"runLog": {"fault": "explode"}})", "runLog: \"fault\" must name"},
  };
  TestDeploySettings settings;
  for (const Case& c : cases) {
    CloudSimulator cloud(PlainCloud(settings));
    std::string error;
    EXPECT_FALSE(ApplyCloudScenario(Parse(c.scenario), cloud, error)) << c.scenario;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.scenario << " -> " << error;
  }
  LocalClientOptions options;
  std::string error;
  EXPECT_FALSE(ReadLocalClientOptions(Parse(R"({"localClient": {"seed": -1}})"), options, error));
  LocalClientSimulator client;
  EXPECT_FALSE(ApplyLocalClientScenario(Parse(R"({"localClient": {"failures": {"/x": "500"}}})"),
                                        client, error));
  EXPECT_FALSE(ApplyLocalClientScenario(Parse(R"({"localClient": {"faults": {"/x": "slow"}}})"),
                                        client, error));
}

TEST(ScenarioTest, TheDefaultScenarioLoads) {
  Json::Value scenario;
  std::string error;
  ASSERT_TRUE(ReadJsonFile(QM_SOURCE_DIR "/tools/sandbox/scenarios/default.json", scenario, error))
      << error;
  TestDeploySettings settings;
  CloudSimulator cloud(PlainCloud(settings));
  EXPECT_TRUE(ApplyCloudScenario(scenario, cloud, error)) << error;
  LocalClientOptions options;
  EXPECT_TRUE(ReadLocalClientOptions(scenario, options, error)) << error;
  LocalClientSimulator client(options);
  EXPECT_TRUE(ApplyLocalClientScenario(scenario, client, error)) << error;
}

}  // namespace
}  // namespace sandbox
