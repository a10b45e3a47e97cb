#include "cloud/cloud_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/bindings.h"
#include "cloud/testing/log_capture.h"
#include "codec/messages.h"
#include "codec/text.h"
#include "local/deploy_settings.h"
#include "sandbox/lib/cloud_simulator.h"
#include "testsupport/deploy_settings_fixture.h"
#include "testsupport/test_ca.h"

namespace {

using sandbox::CloudAnswer;
using sandbox::CloudExchange;
using sandbox::CloudInterface;
using sandbox::CloudSimulator;
using sandbox::CloudSimulatorOptions;

const std::string kSuffix = ",请检查网络设置并重新连接!";
const std::string kStatus200 = "200-成功，行为被成功地接受、理解和采纳";
const char kQspdPath[] = "/clientservice/client/invoicecollection/getrequest";

CloudSimulatorOptions CloudOptions(const TestDeploySettings& settings) {
  CloudSimulatorOptions options;
  options.keys.collectKey = settings.collectKeyText();
  options.keys.logKey = settings.logKeyText();
  return options;
}

s_CloudQspd_Req FetchDecisionRequest() {
  s_CloudQspd_Req request;
  request.taxNo = "91320100MA1XYZ0001";
  request.areaCode = "91320100";
  request.machineNo = 3;
  request.macAddr = "00-1A-2B-3C-4D-5E";
  return request;
}

class CloudClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(cloud_.Start(error)) << error;
  }

  // netcfg.ini beside the (test) executable; a key whose value is null is left out.
  void WriteNetConfig(const char* urlD, const char* urlYkp = nullptr) {
    std::ofstream out(settings_.directory() + "netcfg.ini", std::ios::binary | std::ios::trunc);
    out << "[NET_CONFIG]\n";
    if (urlD != nullptr) out << "URL_D=" << urlD << "\n";
    if (urlYkp != nullptr) out << "URL_YKP=" << urlYkp << "\n";
  }
  void PointNetConfigAtCloud() {
    WriteNetConfig(cloud_.BaseUrl().c_str(), cloud_.BaseUrl().c_str());
  }

  TestDeploySettings settings_;
  CloudSimulator cloud_{CloudOptions(settings_)};
  LogCapture log_;
};

TEST_F(CloudClientTest, CollectInterfacesReachTheirPathsAndFillTheRecords) {
  PointNetConfigAtCloud();
  Json::Value tasks(Json::arrayValue);
  tasks[0]["ruleId"] = "r1";
  tasks[0]["url"] = "/fpcx";
  cloud_.Enqueue(CloudInterface::kFetchDecision, "", CloudAnswer::Success(tasks));
  Json::Value config(Json::objectValue);
  config["timeInterval"] = "30";
  config["taxCount"] = 5;
  config["processList"] = "a.exe,b.exe";
  config["authData"] = "1";
  config["memory"] = "3.5";
  cloud_.Enqueue(CloudInterface::kInfoQuery, "", CloudAnswer::Success(config));
  cloud_.Enqueue(CloudInterface::kResultUpload, "",
                 CloudAnswer::Success(Json::Value(Json::arrayValue)));

  std::string errorText = "stale";
  s_CloudQspd_Req qspd = FetchDecisionRequest();
  s_CloudQspd_Rsp qspdAnswer;
  ASSERT_EQ(CloudCollectClient::Instance().Send(&qspd, &qspdAnswer, errorText), 0) << errorText;
  EXPECT_EQ(qspdAnswer.code, "0");
  EXPECT_EQ(qspdAnswer.content, tasks);
  EXPECT_EQ(errorText, kStatus200);

  s_CloudQscx_Req qscx;
  qscx.taxNo = qspd.taxNo;
  qscx.kpAuth = "0";
  s_CloudQscx_Rsp qscxAnswer;
  ASSERT_EQ(CloudCollectClient::Instance().Send(&qscx, &qscxAnswer, errorText), 0) << errorText;
  EXPECT_EQ(qscxAnswer.timeInterval, 30);
  EXPECT_EQ(qscxAnswer.taxCount, 5);
  EXPECT_EQ(qscxAnswer.processList, "a.exe,b.exe");
  EXPECT_EQ(qscxAnswer.authData, "1");
  EXPECT_DOUBLE_EQ(qscxAnswer.memory, 3.5);

  s_CloudQssc_Req qssc;
  qssc.taxNo = qspd.taxNo;
  qssc.ruleId = "r1";
  qssc.response["data"] = "x";
  s_CloudQssc_Rsp qsscAnswer;
  ASSERT_EQ(CloudCollectClient::Instance().Send(&qssc, &qsscAnswer, errorText), 0) << errorText;
  EXPECT_EQ(qsscAnswer.content, Json::Value(Json::arrayValue));

  const std::vector<CloudExchange> seen = cloud_.Exchanges();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].path, kQspdPath);
  ASSERT_TRUE(seen[0].request.ok) << seen[0].request.error;
  EXPECT_EQ(seen[0].request.inner["taxNo"], qspd.taxNo);
  EXPECT_EQ(seen[0].request.inner["macAddr"], qspd.macAddr);
  EXPECT_EQ(sandbox::HeaderValue(seen[0], "Content-Type"), "application/json");
  EXPECT_EQ(seen[1].path, "/clientservice/client/collection/info/query");
  EXPECT_EQ(seen[1].request.appid, settings_.infoQueryAppId());
  EXPECT_EQ(seen[2].path, "/clientservice/client/invoicecollection/sendresponse");
  EXPECT_EQ(seen[2].request.inner["response"]["data"], "x");
}

TEST_F(CloudClientTest, RefusalIsAResultWithTheWholeAnswer) {
  PointNetConfigAtCloud();
  // The cloud writes UTF-8; the record holds the ANSI code page's form.
  const std::string answer = u8"{\"code\":\"1\",\"message\":\"纳税人未注册\"}";
  cloud_.Enqueue(CloudInterface::kFetchDecision, "", CloudAnswer::RawBody(answer));
  s_CloudQspd_Req request = FetchDecisionRequest();
  s_CloudQspd_Rsp response;
  std::string errorText;
  ASSERT_EQ(CloudCollectClient::Instance().Send(&request, &response, errorText), 0);
  EXPECT_EQ(response.code, "1");
  EXPECT_EQ(response.message, "纳税人未注册");
  EXPECT_EQ(errorText, Utf8ToAnsi(answer));
  EXPECT_TRUE(response.content.isNull());
}

TEST_F(CloudClientTest, RunLogSuccessAndRefusal) {
  PointNetConfigAtCloud();
  cloud_.Enqueue(CloudInterface::kRunLog, "", CloudAnswer::Success());
  cloud_.Enqueue(CloudInterface::kRunLog, "", CloudAnswer::Refusal("0001", u8"日志格式错误"));
  s_ZelCloudElkLog_Req request;
  request.topic = "quillmark";
  request.errMsg = u8"税号 基础配置查询接口返回错误";
  s_ZelCloudElkLog_Rsp response;
  std::string errorText;
  ASSERT_EQ(CloudElkLogClient::Instance().Send(&request, &response, errorText), 0) << errorText;
  EXPECT_EQ(response.code, "0000");
  ASSERT_EQ(cloud_.Exchanges().size(), 1u);
  EXPECT_EQ(cloud_.Exchanges()[0].path, "/Zelykp/pzsrzxx");
  EXPECT_EQ(cloud_.Exchanges()[0].request.inner["errMsg"], request.errMsg);

  s_ZelCloudElkLog_Rsp refused;
  EXPECT_EQ(CloudElkLogClient::Instance().Send(&request, &refused, errorText), -1);
  EXPECT_EQ(refused.code, "-1");
  EXPECT_EQ(errorText, "日志格式错误");
  EXPECT_EQ(refused.message, errorText);
  ASSERT_FALSE(log_.lines().empty());
  EXPECT_EQ(log_.lines().back(), "Prase errlog errr:日志格式错误");
}

// Failures after the request went out: result -1, code "-1", message == error text, and the log
// line of the failure.
TEST_F(CloudClientTest, FailuresOfTheExchange) {
  PointNetConfigAtCloud();
  struct Case {
    const char* name;
    CloudAnswer answer;
    bool qscx;  // CLD_INFOQRY instead of CLD_QSPD
    std::string errorText;
    std::string logLine;  // the last line logged
  };
  const Case cases[] = {
      {"HTTP 500", CloudAnswer::HttpStatus(500, "oops"), false,
       "500-服务器错误，服务器不能实现一种明显无效的请求" + kSuffix,
       "Receive Cloud err:500-服务器错误，服务器不能实现一种明显无效的请求" + kSuffix},
      {"answer is a bare number", CloudAnswer::RawBody("42"), false, "不是正确的Json对象或数组",
       "Prase qspd errr:不是正确的Json对象或数组"},
      // Not JSON at all: the binding keeps the transport's success text.
      {"answer is not JSON", CloudAnswer::RawBody("<html>"), true, kStatus200,
       "Prase qscx errr:" + kStatus200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_.Enqueue(c.qscx ? CloudInterface::kInfoQuery : CloudInterface::kFetchDecision, "",
                   c.answer);
    log_.Clear();
    std::string errorText;
    int result;
    std::string code, message;
    if (c.qscx) {
      s_CloudQscx_Req request;
      request.taxNo = "T";
      s_CloudQscx_Rsp response;
      result = CloudCollectClient::Instance().Send(&request, &response, errorText);
      code = response.code;
      message = response.message;
    } else {
      s_CloudQspd_Req request = FetchDecisionRequest();
      s_CloudQspd_Rsp response;
      result = CloudCollectClient::Instance().Send(&request, &response, errorText);
      code = response.code;
      message = response.message;
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(code, "-1");
    EXPECT_EQ(errorText, c.errorText);
    EXPECT_EQ(message, c.errorText);
    ASSERT_FALSE(log_.lines().empty());
    EXPECT_EQ(log_.lines().back(), c.logLine);
  }
}

TEST_F(CloudClientTest, ExceptionDuringTheTransferIsANetworkFailure) {
  PointNetConfigAtCloud();
  SetCloudTransferHookForTesting([] { throw std::runtime_error("injected"); });
  s_CloudQspd_Req request = FetchDecisionRequest();
  s_CloudQspd_Rsp response;
  std::string errorText;
  const int result = CloudCollectClient::Instance().Send(&request, &response, errorText);
  SetCloudTransferHookForTesting(nullptr);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(response.code, "-1");
  EXPECT_EQ(errorText, "网络异常");
  EXPECT_EQ(response.message, "网络异常");
  ASSERT_FALSE(log_.lines().empty());
  EXPECT_EQ(log_.lines().back(), "Receive Cloud err:[injected] \n");
  EXPECT_TRUE(cloud_.Exchanges().empty());
}

// An exception outside the transfer (building, reading the answer) fails the exchange like any
// other failure, with a log line of its description.
TEST_F(CloudClientTest, ExceptionWhileReadingTheAnswerIsLogged) {
  PointNetConfigAtCloud();
  struct Case {
    const char* name;
    std::function<void()> hook;
    std::string errorText;
    std::string logLine;
  };
  const Case cases[] = {
      {"standard exception", [] { throw std::runtime_error("injected"); }, "injected",
       "Cloud exchange err:[injected]"},
      {"memory shortage", [] { throw std::bad_alloc(); }, kOutOfMemoryText,
       "Cloud exchange err:[std::bad_alloc]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_.Enqueue(CloudInterface::kFetchDecision, "",
                   CloudAnswer::Success(Json::Value(Json::arrayValue)));
    log_.Clear();
    SetCloudAnswerHookForTesting(c.hook);
    s_CloudQspd_Req request = FetchDecisionRequest();
    s_CloudQspd_Rsp response;
    std::string errorText;
    const int result = CloudCollectClient::Instance().Send(&request, &response, errorText);
    SetCloudAnswerHookForTesting(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(response.code, "-1");
    EXPECT_EQ(errorText, c.errorText);
    ASSERT_FALSE(log_.lines().empty());
    EXPECT_EQ(log_.lines().back(), c.logLine);
  }
}

// Post counts the body in 32 bits: a longer packet is refused before anything is sent, so the
// upload fails visibly instead of going out empty or cut off.
TEST_F(CloudClientTest, PacketBeyondTheTransportLimitIsRefusedBeforeSending) {
  PointNetConfigAtCloud();
  s_CloudQssc_Req request;
  request.taxNo = "91320100MA1XYZ0001";
  request.ruleId = "r1";
  request.response["invoices"] = std::string(4096, 'x');
  std::string packet;
  std::string errorText;
  ASSERT_TRUE(Json_CloudQssc().BuildRequest(request, packet, errorText)) << errorText;

  SetCloudPacketLimitForTesting(packet.size() - 1);
  s_CloudQssc_Rsp refused;
  const int result = CloudCollectClient::Instance().Send(&request, &refused, errorText);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(refused.code, "-1");
  EXPECT_EQ(errorText, "请求数据过大");
  EXPECT_EQ(refused.message, "请求数据过大");
  ASSERT_FALSE(log_.lines().empty());
  EXPECT_EQ(log_.lines().back(), "Receive Cloud err:请求数据过大");
  EXPECT_TRUE(cloud_.Exchanges().empty());

  SetCloudPacketLimitForTesting(packet.size());
  cloud_.Enqueue(CloudInterface::kResultUpload, "",
                 CloudAnswer::Success(Json::Value(Json::arrayValue)));
  s_CloudQssc_Rsp accepted;
  EXPECT_EQ(CloudCollectClient::Instance().Send(&request, &accepted, errorText), 0) << errorText;
  SetCloudPacketLimitForTesting(0);
  ASSERT_EQ(cloud_.Exchanges().size(), 1u);
  EXPECT_EQ(cloud_.Exchanges()[0].request.inner["response"], request.response);
}

TEST_F(CloudClientTest, FailuresBeforeAnythingIsSent) {
  PointNetConfigAtCloud();
  std::string errorText = "kept";
  s_CloudQspd_Req request = FetchDecisionRequest();
  s_CloudQspd_Rsp response;
  EXPECT_EQ(CloudCollectClient::Instance().Send(nullptr, &response, errorText), -1);
  EXPECT_EQ(CloudCollectClient::Instance().Send(&request, nullptr, errorText), -1);
  EXPECT_EQ(errorText, "kept");
  EXPECT_EQ(response.code, "-1");
  EXPECT_EQ(response.message, "");

  struct Case {
    const char* name;
    std::string requestCode;
    std::string responseCode;
    std::string errorText;
  };
  const Case cases[] = {
      {"request without interface code", "", kInterfaceFetchDecision, "请求业务ID为空"},
      {"response without interface code", kInterfaceFetchDecision, "", "响应业务ID为空"},
      {"run-log record at the collection client", kInterfaceRunLog, kInterfaceFetchDecision,
       "请求业务ID不支持:ECXML_ELK_LOG_INV"},
      {"unknown response code", kInterfaceFetchDecision, "CLD_XXX", "响应业务ID不支持:CLD_XXX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_CloudQspd_Req req = FetchDecisionRequest();
    req.interfaceCode = c.requestCode;
    s_CloudQspd_Rsp rsp;
    rsp.interfaceCode = c.responseCode;
    // The caller may pass the record's own message as the error text.
    EXPECT_EQ(CloudCollectClient::Instance().Send(&req, &rsp, rsp.message), -1);
    EXPECT_EQ(rsp.code, "-1");
    EXPECT_EQ(rsp.message, c.errorText);
  }

  // The packet cannot be built without a valid collection key: the settings' text, no traffic.
  settings_.Write({{"COLLECT_KEY", kAbsentSetting}});
  DeploySettings broken;
  std::string settingsError;
  ASSERT_FALSE(LoadDeploySettings(broken, settingsError));
  EXPECT_EQ(CloudCollectClient::Instance().Send(&request, &response, errorText), -1);
  EXPECT_EQ(response.code, "-1");
  EXPECT_EQ(errorText, settingsError);
  EXPECT_EQ(response.message, settingsError);

  EXPECT_TRUE(cloud_.Exchanges().empty());
}

TEST_F(CloudClientTest, ServiceAddresses) {
  const std::string settingsBase = "https://collect.invalid";  // URL_D of the test settings
  const std::string logBase = "https://log.invalid";
  const std::string netcfg = settings_.directory() + "netcfg.ini";
  struct Case {
    const char* name;
    bool fileExists;
    const char* urlD;
    std::string collectUrl;
  };
  const Case cases[] = {
      {"no netcfg.ini", false, nullptr, settingsBase + kQspdPath},
      {"netcfg.ini without the key", true, nullptr, settingsBase + kQspdPath},
      {"scheme, host and port", true, "http://10.1.2.3:8443",
       std::string("http://10.1.2.3:8443") + kQspdPath},
      // The base and the path are joined with one "/", whatever the setting ends with.
      {"trailing slash", true, "https://cloud.example/",
       std::string("https://cloud.example/clientservice/client/invoicecollection/getrequest")},
      {"base with a path and slashes", true, "https://cloud.example/gw//",
       std::string("https://cloud.example/gw/clientservice/client/invoicecollection/getrequest")},
      {"present but empty", true, "", kQspdPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(netcfg.c_str());
    if (c.fileExists) WriteNetConfig(c.urlD);
    EXPECT_EQ(CollectServiceUrl(kInterfaceFetchDecision), c.collectUrl);
  }
  std::remove(netcfg.c_str());
  EXPECT_EQ(CollectServiceUrl(kInterfaceInfoQuery),
            settingsBase + "/clientservice/client/collection/info/query");
  EXPECT_EQ(CollectServiceUrl(kInterfaceResultUpload),
            settingsBase + "/clientservice/client/invoicecollection/sendresponse");
  EXPECT_EQ(CollectServiceUrl(kInterfaceRunLog), settingsBase);
  EXPECT_EQ(ElkLogServiceUrl(kInterfaceRunLog), logBase + "/Zelykp/pzsrzxx");
  EXPECT_EQ(ElkLogServiceUrl(kInterfaceFetchDecision), logBase);
  WriteNetConfig(nullptr, "http://127.0.0.1:9/");
  EXPECT_EQ(ElkLogServiceUrl(kInterfaceRunLog), "http://127.0.0.1:9/Zelykp/pzsrzxx");
  EXPECT_EQ(CollectServiceUrl(kInterfaceFetchDecision), settingsBase + kQspdPath);
}

TEST_F(CloudClientTest, EmptyBaseAddressFailsInTheTransport) {
  WriteNetConfig("");
  s_CloudQspd_Req request = FetchDecisionRequest();
  s_CloudQspd_Rsp response;
  std::string errorText;
  EXPECT_EQ(CloudCollectClient::Instance().Send(&request, &response, errorText), -1);
  EXPECT_EQ(errorText, "网址格式非法" + kSuffix);
  ASSERT_FALSE(log_.lines().empty());
  EXPECT_EQ(log_.lines().back(), "Receive Cloud err:" + errorText);
}

// The cloud speaks HTTPS only: a plain-HTTP address in quillmark.ini is refused before anything
// is sent (netcfg.ini's are used as they stand, as the tests above do). The settings' own
// address reaches the cloud in CloudClientTls below.
TEST_F(CloudClientTest, PlainHttpInTheSettingsIsRefusedWithoutTraffic) {
  settings_.Write({{"URL_D", cloud_.BaseUrl()}});
  s_CloudQspd_Req request = FetchDecisionRequest();
  s_CloudQspd_Rsp response;
  std::string errorText;
  EXPECT_EQ(CloudCollectClient::Instance().Send(&request, &response, errorText), -1);
  EXPECT_NE(errorText.find("URL_D"), std::string::npos) << errorText;
  EXPECT_TRUE(cloud_.Exchanges().empty());
}

TEST(CloudClientTls, CaBundleOfTheSettingsIsTrusted) {
  TestDeploySettings settings;
  TestCa ca;
  const TestIdentity identity = ca.IssueServer({"127.0.0.1"});
  CloudSimulatorOptions options = CloudOptions(settings);
  options.certFile = settings.directory() + "server.pem";
  options.keyFile = settings.directory() + "server.key";
  ASSERT_TRUE(identity.WriteCertificatePem(options.certFile));
  ASSERT_TRUE(identity.WriteKeyPem(options.keyFile));
  const std::string caFile = settings.directory() + "test-ca.pem";
  ASSERT_TRUE(ca.identity().WriteCertificatePem(caFile));
  CloudSimulator cloud(options);
  std::string error;
  ASSERT_TRUE(cloud.Start(error)) << error;

  s_CloudQspd_Req request = FetchDecisionRequest();
  std::string errorText;
  settings.Write({{"URL_D", cloud.BaseUrl()}});
  s_CloudQspd_Rsp untrusted;
  EXPECT_EQ(CloudCollectClient::Instance().Send(&request, &untrusted, errorText), -1);
  EXPECT_EQ(errorText, std::string(curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION)) + kSuffix);

  settings.Write({{"URL_D", cloud.BaseUrl()}, {"CA_BUNDLE", caFile}});
  s_CloudQspd_Rsp trusted;
  EXPECT_EQ(CloudCollectClient::Instance().Send(&request, &trusted, errorText), 0) << errorText;
  EXPECT_EQ(trusted.code, "0");
}

}  // namespace
