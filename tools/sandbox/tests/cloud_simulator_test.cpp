#include "sandbox/lib/cloud_simulator.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_ca.h"

namespace sandbox {
namespace {

class CloudSimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(cloud_.Start(error)) << error;
  }

  Json::Value Decision(const std::string& taxNo, std::string* code = nullptr) {
    s_CloudQspd_Rsp response;
    Exchange(cloud_, FetchDecisionRequest(taxNo), response);
    if (code) *code = response.code;
    return response.content;
  }

  TestDeploySettings settings_;
  CloudSimulator cloud_{PlainCloud(settings_)};
};

Json::Value OneTask(const std::string& ruleId) {
  Json::Value batch(Json::arrayValue);
  batch[0]["ruleId"] = ruleId;
  batch[0]["url"] = "/api/invoice/sales";
  return batch;
}

TEST_F(CloudSimulatorTest, AnswersComeFromTheTaxNumberQueueThenAnyThenDefaults) {
  const std::string a = "91330106MA2H3K7Q5X";
  const std::string b = "91310115MA1K4LXY3B";
  cloud_.Enqueue(CloudInterface::kFetchDecision, a, CloudAnswer::Success(OneTask("A1")));
  cloud_.Enqueue(CloudInterface::kFetchDecision, a, CloudAnswer::Success(OneTask("A2")));
  cloud_.Enqueue(CloudInterface::kFetchDecision, "", CloudAnswer::Success(OneTask("ANY")));
  cloud_.SetDefault(CloudInterface::kFetchDecision, a, CloudAnswer::Refusal("1", "无采集任务"));

  EXPECT_EQ(Decision(a), OneTask("A1"));
  EXPECT_EQ(Decision(b), OneTask("ANY"));
  EXPECT_EQ(Decision(a), OneTask("A2"));
  std::string code;
  Decision(a, &code);
  EXPECT_EQ(code, "1");
  EXPECT_EQ(Decision(b, &code), Json::Value(Json::arrayValue));  // built-in: an empty batch
  EXPECT_EQ(code, "0");

  s_CloudQscx_Req query;
  query.taxNo = b;
  s_CloudQscx_Rsp config;
  Exchange(cloud_, query, config);
  EXPECT_EQ(config.code, "0");
  EXPECT_EQ(config.authData, "1");
  EXPECT_EQ(config.taxCount, 100);
}

TEST_F(CloudSimulatorTest, RecordsEveryRequestDecoded) {
  s_CloudQspd_Req request = FetchDecisionRequest("91330106MA2H3K7Q5X");
  httplib::Client client(cloud_.BaseUrl());
  auto sent =
      client.Post(InterfacePath(CloudInterface::kFetchDecision), {{"ZTCltVersion", "3.1.0.240605"}},
                  AgentPacket(request), "application/json");
  ASSERT_TRUE(sent);
  PostResult unknown = PostBody(cloud_.BaseUrl(), "/clientservice/other", "{}");
  EXPECT_EQ(unknown.status, 404);

  std::vector<CloudExchange> all = cloud_.Exchanges();
  ASSERT_EQ(all.size(), 2u);
  const CloudExchange& e = all[0];
  EXPECT_EQ(e.sequence, 1);
  EXPECT_EQ(e.interfaceCode, "CLD_QSPD");
  EXPECT_EQ(e.path, InterfacePath(CloudInterface::kFetchDecision));
  EXPECT_EQ(HeaderValue(e, "ztcltversion"), "3.1.0.240605");
  EXPECT_EQ(e.body, AgentPacket(request));
  EXPECT_EQ(e.taxNo, "91330106MA2H3K7Q5X");
  EXPECT_EQ(e.request.inner["macAddr"].asString(), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(e.sent.status, 200);
  EXPECT_TRUE(all[1].interfaceCode.empty());
  EXPECT_EQ(cloud_.Exchanges(CloudInterface::kFetchDecision).size(), 1u);
}

TEST_F(CloudSimulatorTest, UndecodableRequestsAreRefusedWithoutUsingTheScript) {
  cloud_.Enqueue(CloudInterface::kFetchDecision, "", CloudAnswer::Success(OneTask("KEEP")));
  PostResult result = PostBody(cloud_.BaseUrl(), InterfacePath(CloudInterface::kFetchDecision),
                               R"({"appid":"","content":"","encryptCode":"2","zipCode":"0"})");
  EXPECT_EQ(result.status, 200);
  EXPECT_NE(result.body.find("\"9999\""), std::string::npos);
  EXPECT_FALSE(cloud_.Exchanges()[0].request.ok);

  EXPECT_EQ(Decision("91330106MA2H3K7Q5X"), OneTask("KEEP"));
}

TEST_F(CloudSimulatorTest, ScriptedStatusesAndRawBodiesGoOutVerbatim) {
  cloud_.Enqueue(CloudInterface::kResultUpload, "", CloudAnswer::HttpStatus(503, "busy"));
  cloud_.Enqueue(CloudInterface::kResultUpload, "", CloudAnswer::RawBody("<html>维护中</html>"));
  s_CloudQssc_Req upload;
  upload.taxNo = "91330106MA2H3K7Q5X";
  s_CloudQssc_Rsp response;
  PostResult raw;
  Exchange(cloud_, upload, response, &raw);
  EXPECT_EQ(raw.status, 503);
  EXPECT_EQ(raw.body, "busy");
  Exchange(cloud_, upload, response, &raw);
  EXPECT_EQ(raw.status, 200);
  EXPECT_EQ(raw.body, "<html>维护中</html>");
}

TEST(CloudSimulatorTlsTest, ServesHttpsWithTheGivenCertificate) {
  TestDeploySettings settings;
  TempDir dir;
  TestCa ca;
  TestIdentity server = ca.IssueServer({"127.0.0.1"});
  ASSERT_TRUE(ca.identity().WriteCertificatePem(dir.File("ca.pem")));
  ASSERT_TRUE(server.WriteCertificatePem(dir.File("server.pem")));
  ASSERT_TRUE(server.WriteKeyPem(dir.File("server.key")));

  CloudSimulator cloud({KeysOf(settings), dir.File("server.pem"), dir.File("server.key")});
  std::string error;
  ASSERT_TRUE(cloud.Start(error)) << error;
  EXPECT_EQ(cloud.BaseUrl().rfind("https://127.0.0.1:", 0), 0u);

  httplib::SSLClient client("127.0.0.1", cloud.Port());
  client.set_ca_cert_path(dir.File("ca.pem").c_str());
  client.enable_server_certificate_verification(true);
  auto result =
      client.Post(InterfacePath(CloudInterface::kFetchDecision),
                  AgentPacket(FetchDecisionRequest("91330106MA2H3K7Q5X")), "application/json");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 200);
  ASSERT_EQ(cloud.Exchanges().size(), 1u);
  EXPECT_TRUE(cloud.Exchanges()[0].request.ok);

  CloudSimulator bad({KeysOf(settings), dir.File("missing.pem"), dir.File("server.key")});
  EXPECT_FALSE(bad.Start(error));
}

}  // namespace
}  // namespace sandbox
