#include <gtest/gtest.h>
#include <json/reader.h>

#include <fstream>

#include "cloud/bindings.h"
#include "cloud/testing/log_capture.h"
#include "cloud/testing/openssl_oracle.h"
#include "platform/process.h"
#include "testsupport/deploy_settings_fixture.h"

namespace {

// Checks the whole outer text of a request, byte for byte around the content, and returns the
// content.
std::string RequestContent(const std::string& packet, const std::string& appId,
                           const std::string& zipCode) {
  Json::Value outer;
  EXPECT_TRUE(Json::Reader().parse(packet, outer));
  EXPECT_TRUE(outer["content"].isString());
  const std::string content = outer["content"].asString();
  EXPECT_EQ(content.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_EQ(packet, "{\"appid\":\"" + appId + "\",\"content\":\"" + content +
                        "\",\"encryptCode\":\"4\",\"zipCode\":\"" + zipCode + "\"}\n");
  return content;
}

class PacketBuildTest : public ::testing::Test {
 protected:
  std::string CollectKey() const { return OracleContentKey(settings_.collectKeyText()); }
  std::string LogKey() const { return OracleContentKey(settings_.logKeyText()); }
  // Puts a stand-in for the agent's executable beside the (test) module folder.
  std::string WriteAgentFile() {
    const std::string bytes = "agent executable bytes\x01\x02";
    std::ofstream(settings_.directory() + kAgentExecutableName, std::ios::binary) << bytes;
    return OpenSslMd5Hex(bytes);
  }

  TestDeploySettings settings_;
};

TEST_F(PacketBuildTest, CollectRequestsCarryTheExactCompactInnerTextUnderTheCollectionKey) {
  const std::string agentMd5 = WriteAgentFile();

  s_CloudQscx_Req info;
  info.taxNo = "91110108MA01ABCDE1";
  info.areaCode = "11010800";
  info.machineNo = 3;
  info.kpAuth = "\xB7\xA2\xC6\xB1,\xC7\xE5\xB5\xA5";  // GBK, as the run passes it
  s_CloudQspd_Req decision;
  decision.taxNo = "91110108MA01ABCDE1";
  decision.areaCode = "11010800";
  decision.machineNo = 0;
  decision.macAddr = "00-1A-2B-3C-4D-5E";
  s_CloudQssc_Req upload;
  upload.taxNo = "91110108MA01ABCDE1";
  upload.ruleId = "R-7";
  upload.machineNo = -1;
  upload.macAddr = "00-1A-2B-3C-4D-5E";
  upload.attach = "a\tb/\"c\"";
  Json::Reader().parse(R"({"ok":true,"rows":[1,"\u00e9",2.5],"empty":{}})", upload.response);

  std::string packet;
  std::string error;
  Json_CloudQscx qscx;
  ASSERT_TRUE(qscx.BuildRequest(info, packet, error)) << error;
  EXPECT_EQ(OpenSslSm4DecryptToText(RequestContent(packet, settings_.infoQueryAppId(), "0"),
                                    CollectKey()),
            "{\"areaCode\":\"11010800\",\"kpAuth\":\"\xB7\xA2\xC6\xB1,\xC7\xE5\xB5\xA5\","
            "\"machineNo\":3,\"taxNo\":\"91110108MA01ABCDE1\"}\n");

  Json_CloudQspd qspd;
  ASSERT_TRUE(qspd.BuildRequest(decision, packet, error)) << error;
  EXPECT_EQ(OpenSslSm4DecryptToText(RequestContent(packet, agentMd5, "0"), CollectKey()),
            R"({"areaCode":"11010800","macAddr":"00-1A-2B-3C-4D-5E","machineNo":0,)"
            R"("taxNo":"91110108MA01ABCDE1"})"
            "\n");

  Json_CloudQssc qssc;
  ASSERT_TRUE(qssc.BuildRequest(upload, packet, error)) << error;
  EXPECT_EQ(OpenSslSm4DecryptToText(RequestContent(packet, agentMd5, "0"), CollectKey()),
            R"({"attach":"a\tb/\"c\"","macAddr":"00-1A-2B-3C-4D-5E","machineNo":-1,)"
            R"("response":{"empty":{},"ok":true,"rows":[1,")"
            "\xC3\xA9"
            R"(",2.5]},"ruleId":"R-7","taxNo":"91110108MA01ABCDE1"})"
            "\n");
}

TEST_F(PacketBuildTest, AnEmptyInnerObjectGivesTheFourStringMembersInOrder) {
  CJsonBase codec;
  codec.appId = "0123456789abcdef0123456789abcdef";
  std::string packet;
  std::string error;
  ASSERT_EQ(codec.BuildCollectPacket(Json::Value(Json::objectValue), packet, error), 0) << error;
  const std::string content = RequestContent(packet, codec.appId, "0");
  // "{}\n" is one block after zero filling.
  EXPECT_EQ(OpenSslSm4DecryptBase64(content, CollectKey()),
            std::string("{}\n") + std::string(13, '\0'));
}

TEST_F(PacketBuildTest, AgentWithoutItsExecutableFileSendsAnEmptyApplicationId) {
  LogCapture log;
  Json_CloudQspd qspd;
  EXPECT_EQ(qspd.appId, "");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find(kAgentExecutableName), std::string::npos) << log.lines()[0];

  std::string packet;
  std::string error;
  ASSERT_TRUE(qspd.BuildRequest(s_CloudQspd_Req(), packet, error)) << error;
  RequestContent(packet, "", "0");
}

TEST_F(PacketBuildTest, CompressesFromTenThousandTwoHundredFortyBytesOn) {
  CJsonBase codec;
  for (size_t size : {size_t{10239}, size_t{10240}}) {
    SCOPED_TRACE(size);
    Json::Value inner(Json::objectValue);
    inner["a"] = std::string(size - 9, 'x');  // {"a":"..."} and the line feed: 9 bytes
    const std::string text = "{\"a\":\"" + inner["a"].asString() + "\"}\n";
    ASSERT_EQ(text.size(), size);

    std::string packet;
    std::string error;
    ASSERT_EQ(codec.BuildCollectPacket(inner, packet, error), 0) << error;
    const bool compressed = size >= 10240;
    const std::string plain =
        OpenSslSm4DecryptToText(RequestContent(packet, "", compressed ? "1" : "0"), CollectKey());
    if (compressed) {
      EXPECT_LT(plain.size(), size);
      EXPECT_EQ(ZlibUncompressBase64(plain, size), text);
    } else {
      EXPECT_EQ(plain, text);
    }
    EXPECT_EQ(packet.find("originalLength"), std::string::npos);
  }
}

TEST_F(PacketBuildTest, RunLogPacketIsNeverCompressedAndOnlyTheRunLogKeyOpensIt) {
  const std::string summary =
      "\xE7\xA8\x8E\xE5\x8F\xB7 line\n";  // UTF-8 Chinese and a control byte to escape
  for (size_t repeat : {size_t{1}, size_t{2000}}) {
    SCOPED_TRACE(repeat);
    s_ZelCloudElkLog_Req request;
    request.topic = "quillmark-run";
    for (size_t i = 0; i < repeat; ++i) request.errMsg += summary;
    std::string expectedInner = "{\"errMsg\":\"";
    for (size_t i = 0; i < repeat; ++i) expectedInner += "\xE7\xA8\x8E\xE5\x8F\xB7 line\\n";
    expectedInner += "\",\"topic\":\"quillmark-run\"}\n";

    Json_ZelCloudElkLog binding;
    EXPECT_EQ(binding.appId, "");
    std::string packet;
    std::string error;
    ASSERT_TRUE(binding.BuildRequest(request, packet, error)) << error;

    const std::string prefix =
        R"({"interfaceInfo":{"globalInfo":{"interfaceCode":"ECXML_ELK_LOG_INV"},"Data":{"content":")";
    const std::string suffix = R"(", "dataDescription":{"zipCode":"0", "encryptCode" : "2"}}}})";
    ASSERT_EQ(prefix.size(), 88u);
    ASSERT_EQ(suffix.size(), 60u);
    ASSERT_GT(packet.size(), prefix.size() + suffix.size());
    EXPECT_EQ(packet.substr(0, prefix.size()), prefix);
    EXPECT_EQ(packet.substr(packet.size() - suffix.size()), suffix);
    const std::string content =
        packet.substr(prefix.size(), packet.size() - prefix.size() - suffix.size());

    EXPECT_EQ(OpenSslSm4DecryptToText(content, LogKey()), expectedInner);
    EXPECT_NE(OpenSslSm4DecryptToText(content, CollectKey()), expectedInner);

    Json::Value parsed;
    ASSERT_TRUE(Json::Reader().parse(packet, parsed));
    EXPECT_EQ(parsed["interfaceInfo"]["Data"]["content"].asString(), content);
    EXPECT_EQ(parsed["interfaceInfo"]["Data"]["dataDescription"]["zipCode"].asString(), "0");
  }
}

TEST_F(PacketBuildTest, SettingsFailureFailsTheBuildNamingTheKeyAndLeavesThePacket) {
  struct Case {
    const char* key;
    std::string value;
    bool runLog;
  } cases[] = {
      {"COLLECT_KEY", kAbsentSetting, false},
      {"COLLECT_KEY", std::string(39, '#'), false},
      {"LOG_KEY", std::string(12, 'A'), true},
      {"URL_D", kAbsentSetting, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    settings_.Write({{c.key, c.value}});
    std::string packet = "untouched";
    std::string error;
    const bool built =
        c.runLog ? Json_ZelCloudElkLog().BuildRequest(s_ZelCloudElkLog_Req(), packet, error)
                 : Json_CloudQscx().BuildRequest(s_CloudQscx_Req(), packet, error);
    EXPECT_FALSE(built);
    EXPECT_EQ(packet, "untouched");
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
    EXPECT_EQ(error.find(settings_.collectKeyText()), std::string::npos);
    EXPECT_EQ(error.find(settings_.logKeyText()), std::string::npos);
  }
}

TEST_F(PacketBuildTest, ARecordOfAnotherInterfaceIsRefused) {
  std::string packet = "untouched";
  std::string error;
  EXPECT_FALSE(Json_CloudQscx().BuildRequest(s_CloudQspd_Req(), packet, error));
  EXPECT_FALSE(Json_ZelCloudElkLog().BuildRequest(s_CloudQssc_Req(), packet, error));
  EXPECT_EQ(packet, "untouched");
  EXPECT_FALSE(error.empty());
}

}  // namespace

TEST_F(PacketBuildTest, AppIdFollowsTheAgentFileWhenItIsReplacedOrGoes) {
  const std::string path = settings_.directory() + kAgentExecutableName;
  const std::string first = WriteAgentFile();
  EXPECT_EQ(Json_CloudQspd().appId, first);
  EXPECT_EQ(Json_CloudQssc().appId, first);

  const std::string newer = "a newer agent executable";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << newer;
  EXPECT_EQ(Json_CloudQssc().appId, OpenSslMd5Hex(newer));

  std::remove(path.c_str());
  LogCapture log;
  EXPECT_EQ(Json_CloudQspd().appId, "");
  EXPECT_EQ(Json_CloudQssc().appId, "");
  ASSERT_EQ(log.lines().size(), 2u);  // every packet built without the file says so
  for (const std::string& line : log.lines())
    EXPECT_NE(line.find("fopen failed:" + path), std::string::npos);
}
