#include "sandbox/lib/cloud_wire.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include "cloud/compact_json.h"
#include "cloud/packet_codec.h"
#include "sim_test_support.h"

namespace sandbox {
namespace {

class CloudWireTest : public ::testing::Test {
 protected:
  TestDeploySettings settings_;
};

// Tasks of `count` elements, so the inner text can be pushed over the compression threshold.
Json::Value Batch(int count) {
  Json::Value batch(Json::arrayValue);
  for (int i = 0; i < count; ++i) {
    Json::Value task;
    task["ruleId"] = "R-" + std::to_string(i);
    task["url"] = "/api/invoice/sales";
    task["request"]["taxNo"] = "91330106MA2H3K7Q5X";
    task["request"]["note"] = "销项发票";
    task["attach"] = "批次" + std::to_string(i);
    batch.append(task);
  }
  return batch;
}

TEST_F(CloudWireTest, RequestsBuiltByTheAgentDecodeToTheirInnerPacket) {
  struct Case {
    int rows;
    const char* zipCode;
  };
  for (const Case& c : {Case{1, "0"}, Case{400, "1"}}) {
    s_CloudQssc_Req upload;
    upload.taxNo = "91330106MA2H3K7Q5X";
    upload.ruleId = "R-1";
    upload.attach = "批次1";
    upload.macAddr = "00-1A-2B-3C-4D-5E";
    upload.response["data"]["invoices"] = Batch(c.rows);

    DecodedRequest decoded = DecodeCollectRequest(AgentPacket(upload), settings_.collectKeyText());

    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.zipCode, c.zipCode);
    EXPECT_EQ(decoded.encryptCode, "4");
    EXPECT_EQ(decoded.innerText, CompactJsonText(decoded.inner));
    EXPECT_EQ(decoded.inner["taxNo"].asString(), "91330106MA2H3K7Q5X");
    EXPECT_EQ(decoded.inner["attach"].asString(), "批次1");
    EXPECT_EQ(decoded.inner["response"], upload.response);
  }
}

TEST_F(CloudWireTest, RunLogDecodesUnderTheRunLogKeyOnly) {
  s_ZelCloudElkLog_Req log;
  log.topic = "Zelyszt";
  log.errMsg = "92440300MA5FQ2RT8C 未授权: 0，不能取数； ";
  std::string packet = AgentPacket(log);

  DecodedRequest decoded = DecodeRunLogRequest(packet, settings_.logKeyText());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.inner["errMsg"].asString(), log.errMsg);
  EXPECT_EQ(decoded.inner["topic"].asString(), "Zelyszt");

  EXPECT_FALSE(DecodeRunLogRequest(packet, settings_.collectKeyText()).ok);
}

TEST_F(CloudWireTest, AnswersUnpackWithTheAgentCodec) {
  struct Case {
    Json::Value content;
    bool compressed;
  };
  Json::Value config;
  config["authData"] = "1";
  config["processList"] = "开票软件.exe";
  for (const Case& c : {Case{config, false}, Case{Batch(400), true}, Case{Json::Value(), false}}) {
    EncodedAnswer encoded;
    std::string error;
    ASSERT_TRUE(EncodeCollectAnswer(CloudAnswer::Success(c.content), settings_.collectKeyText(),
                                    kDefaultCompressFrom, encoded, error))
        << error;
    EXPECT_EQ(encoded.compressed, c.compressed);

    Json::Value outer;
    ASSERT_TRUE(Json::Reader().parse(encoded.body, outer));
    EXPECT_EQ(outer["code"].asString(), "0");
    EXPECT_EQ(outer.isMember("originalLength"), c.compressed);
    Json::Value inner;
    CJsonBase codec;
    ASSERT_EQ(codec.ParseCloudPacket(inner, error, outer), 0) << error;
    EXPECT_EQ(inner, c.content);
  }
}

TEST_F(CloudWireTest, RefusalsAndRunLogAnswersReadAsTheAgentExpects) {
  EncodedAnswer encoded;
  std::string error;
  ASSERT_TRUE(EncodeCollectAnswer(CloudAnswer::Refusal("1", "该税号未开通采集"),
                                  settings_.collectKeyText(), kDefaultCompressFrom, encoded,
                                  error));
  s_CloudQscx_Rsp config;
  EXPECT_TRUE(Json_CloudQscx().ParseResponse(encoded.body, config, error));
  EXPECT_EQ(config.code, "1");
  EXPECT_EQ(config.message, "该税号未开通采集");

  s_ZelCloudElkLog_Rsp log;
  EXPECT_TRUE(Json_ZelCloudElkLog().ParseResponse(EncodeRunLogAnswer(CloudAnswer::Success()).body,
                                                  log, error));
  EXPECT_EQ(log.code, "0000");
  EXPECT_FALSE(Json_ZelCloudElkLog().ParseResponse(
      EncodeRunLogAnswer(CloudAnswer::Refusal("0001", "日志服务繁忙")).body, log, error));
  EXPECT_EQ(error, "日志服务繁忙");
}

TEST_F(CloudWireTest, KeysComeFromTheSettingsFileAndAreNeverEchoed) {
  CloudKeys keys;
  std::string error;
  ASSERT_TRUE(LoadCloudKeys(settings_.path(), keys, error)) << error;
  EXPECT_EQ(keys.collectKey, settings_.collectKeyText());
  EXPECT_EQ(keys.logKey, settings_.logKeyText());

  settings_.Write({{"LOG_KEY", kAbsentSetting}});
  EXPECT_FALSE(LoadCloudKeys(settings_.path(), keys, error));
  EXPECT_NE(error.find("LOG_KEY"), std::string::npos);
  settings_.Write({{"COLLECT_KEY", "short"}});
  EXPECT_FALSE(LoadCloudKeys(settings_.path(), keys, error));
  EXPECT_NE(error.find("COLLECT_KEY"), std::string::npos);
  EXPECT_EQ(error.find("short"), std::string::npos);
  EXPECT_FALSE(LoadCloudKeys(settings_.path() + ".missing", keys, error));
}

}  // namespace
}  // namespace sandbox
