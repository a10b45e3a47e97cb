#include <gtest/gtest.h>
#include <json/reader.h>

#include "cloud/compact_json.h"
#include "cloud/packet_codec.h"
#include "cloud/testing/log_capture.h"
#include "cloud/testing/openssl_oracle.h"
#include "testsupport/deploy_settings_fixture.h"

namespace {

Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
  return value;
}

Json::Value Outer(const std::string& zipCode, const std::string& encryptCode,
                  const std::string& content) {
  Json::Value outer(Json::objectValue);
  outer["code"] = "0";
  outer["message"] = "ok";
  outer["zipCode"] = zipCode;
  outer["encryptCode"] = encryptCode;
  outer["content"] = content;
  return outer;
}

TEST(CheckCloudZipFields, ExaminesTheMembersOnlyWhenTheTextMentionsOriginalLength) {
  struct Case {
    const char* outer;
    int result;
    const char* error;
    bool hasOriginalLength;
    int zipCode;
    int originalLength;
  } cases[] = {
      {R"({"zipCode":"7"})", 0, "", false, -1, 0},
      {R"({"zipCode":"1","content":"abc"})", 0, "", false, -1, 0},
      {R"({"zipCode":"0","message":"see originalLength"})", 0, "", true, 0, 0},
      {R"({"zipCode":"0","originalLength":"x"})", 0, "", true, 0, 0},
      {R"({"zipCode":"2","content":"originalLength"})", -1, "zipCode的值不正确，只能为0或1", true,
       -1, 0},
      {R"({"zipCode":1,"originalLength":"5"})", -1, "zipCode的值不正确，只能为0或1", true, -1, 0},
      {R"({"zipCode":"1","originalLength":"0"})", -1, "zipCode和originalLength的值不匹配，请检查",
       true, 1, 0},
      {R"({"zipCode":"1","originalLength":"0012"})", 0, "", true, 1, 12},
      {R"({"zipCode":"1","originalLength":"2147483647"})", 0, "", true, 1, 2147483647},
      {R"({"zipCode":"1","originalLength":"000000000000000000012"})", 0, "", true, 1, 12},
      {R"({"zipCode":"1","originalLength":"2147483648"})", -1,
       "originalLength的值不正确，只能为>0的整数", true, 1, 0},
      {R"({"zipCode":"1","originalLength":"99999999999999999999"})", -1,
       "originalLength的值不正确，只能为>0的整数", true, 1, 0},
      {R"({"zipCode":"1","originalLength":"+12"})", -1, "originalLength的值不正确，只能为>0的整数",
       true, 1, 0},
      {R"({"zipCode":"1","originalLength":"1.5"})", -1, "originalLength的值不正确，只能为>0的整数",
       true, 1, 0},
      {R"({"zipCode":"1","originalLength":" 12"})", -1, "originalLength的值不正确，只能为>0的整数",
       true, 1, 0},
      {R"({"zipCode":"1","originalLength":""})", -1, "originalLength节点不能为空", true, 1, 0},
      {R"({"zipCode":"1","originalLength":12})", -1, "originalLength节点类型错误", true, 1, 0},
      {R"({"zipCode":"1","message":"originalLength"})", -1, "originalLength节点类型错误", true, 1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outer);
    CJsonBase codec;
    codec.rspOriginalLength = 99;  // scratch state from an earlier response
    codec.rspZipCode = 99;
    codec.rspHasOriginalLength = !c.hasOriginalLength;
    std::string error = "";
    EXPECT_EQ(codec.CheckCloudZipFields(Parse(c.outer), error), c.result);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(codec.rspHasOriginalLength, c.hasOriginalLength);
    EXPECT_EQ(codec.rspZipCode, c.zipCode);
    EXPECT_EQ(codec.rspOriginalLength, c.originalLength);
  }
}

TEST(IsAllDigits, AcceptsOnlyDecimalDigits) {
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123456789"));
  for (const char* text : {"+1", "1 ", "1.0", "a", "\xEF\xBC\x91"}) EXPECT_FALSE(IsAllDigits(text));
}

class ParseCloudPacketTest : public ::testing::Test {
 protected:
  std::string Encrypt(const std::string& text) const {
    return OpenSslSm4EncryptBase64(text, OracleContentKey(settings_.collectKeyText()));
  }
  TestDeploySettings settings_;
};

TEST_F(ParseCloudPacketTest, EveryFailureHasItsTextAndLogLine) {
  Json::Value withNumberContent = Outer("0", "4", "");
  withNumberContent["content"] = 5;
  Json::Value withoutCode = Outer("0", "0", "{}");
  withoutCode.removeMember("code");
  Json::Value withNullZip = Outer("0", "0", "{}");
  withNullZip["zipCode"] = Json::Value();
  Json::Value mentionsLength = Outer("2", "0", "{}");
  mentionsLength["message"] = "originalLength";
  Json::Value shortLength =
      Outer("1", "0", ZlibCompressBase64("{\"a\":\"" + std::string(500, 'b') + "\"}"));
  shortLength["originalLength"] = "3";

  const std::string kTypeError = "外层报文节点类型错误";
  const std::string kBadJson = "解析内层报文Josn失败";
  struct Case {
    const char* name;
    Json::Value outer;
    std::string error;  // "*": any text of the primitive that failed
    std::vector<std::string> log;
  } cases[] = {
      {"content a number",
       withNumberContent,
       kTypeError,
       {"parse cloud outer packetd 外层节点类型判断:" + kTypeError}},
      {"code missing",
       withoutCode,
       kTypeError,
       {"parse cloud outer packetd 外层节点类型判断:" + kTypeError}},
      {"zipCode null",
       withNullZip,
       kTypeError,
       {"parse cloud outer packetd 外层节点类型判断:" + kTypeError}},
      {"outer an array",
       Json::Value(Json::arrayValue),
       kTypeError,
       {"parse cloud outer packetd 外层节点类型判断:" + kTypeError}},
      {"zipCode refused", mentionsLength, "zipCode的值不正确，只能为0或1", {}},
      {"encryptCode 1",
       Outer("0", "1", "{}"),
       "云端返回加密类型不正确",
       {"Parse Cloud Packetd:云端返回加密类型不正确"}},
      {"encryptCode 2",
       Outer("0", "2", "{}"),
       "云端返回加密类型不正确",
       {"Parse Cloud Packetd:云端返回加密类型不正确"}},
      {"inner not JSON",
       Outer("0", "0", "{oops"),
       kBadJson,
       {"Parse Cloud Packetd err :" + kBadJson + "，{oops"}},
      {"empty decrypted text",
       Outer("0", "4", ""),
       kBadJson,
       {"Parse Cloud Packetd err :" + kBadJson + "，"}},
      {"compressed without originalLength",
       Outer("1", "0", ZlibCompressBase64("{}")),
       kBadJson,
       {"Parse Cloud Packetd err :" + kBadJson + "，" + ZlibCompressBase64("{}")}},
      {"inner a number",
       Outer("0", "0", "42"),
       "42不是正确的Json对象或数组",
       {"Parse Cloud Packetd err :42不是正确的Json对象或数组"}},
      {"inner a string",
       Outer("0", "0", "\"s\""),
       "\"s\"不是正确的Json对象或数组",
       {"Parse Cloud Packetd err :\"s\"不是正确的Json对象或数组"}},
      {"uncompress fails", shortLength, "*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CJsonBase codec;
    LogCapture log;
    Json::Value inner;
    std::string error;
    EXPECT_EQ(codec.ParseCloudPacket(inner, error, c.outer), -1);
    if (c.error == "*") {
      EXPECT_FALSE(error.empty());
    } else {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(log.lines(), c.log);
    EXPECT_TRUE(inner.isNull());
  }
}

TEST_F(ParseCloudPacketTest, UnpacksPlainEncryptedAndCompressedContent) {
  const std::string object = R"({"rows":[{"ruleId":"R1","url":"/a"}],"n":1.5})";
  const std::string large = "[\"" + std::string(20000, 'z') + "\"]";
  Json::Value compressed = Outer("1", "4", Encrypt(ZlibCompressBase64(large)));
  compressed["originalLength"] = std::to_string(large.size());

  struct Case {
    const char* name;
    Json::Value outer;
    std::string inner;  // compact text of the expected inner value
  } cases[] = {
      {"plain object", Outer("0", "0", object), CompactJsonText(Parse(object))},
      {"plain, no content", Outer("0", "0", ""), "null\n"},
      {"plain null", Outer("0", "0", "null"), "null\n"},
      {"encrypted", Outer("0", "4", Encrypt(object)), CompactJsonText(Parse(object))},
      {"encryptCode 04", Outer("0", "04", Encrypt("[]")), "[]\n"},
      {"encryptCode blank 4", Outer("0", " 4", Encrypt("[]")), "[]\n"},
      {"encryptCode empty reads as 0", Outer("0", "", "[1]"), "[1]\n"},
      {"encryptCode without digits", Outer("0", "x4", "[2]"), "[2]\n"},
      {"zipCode ignored without originalLength", Outer("1", "0", "[3]"), "[3]\n"},
      {"decrypted, then uncompressed", compressed, CompactJsonText(Parse(large))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CJsonBase codec;
    LogCapture log;
    Json::Value inner;
    std::string error = "kept";
    const Json::Value outerCopy = c.outer;
    ASSERT_EQ(codec.ParseCloudPacket(inner, error, c.outer), 0) << error;
    EXPECT_EQ(CompactJsonText(inner), c.inner);
    EXPECT_EQ(error, "kept");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(c.outer, outerCopy);
  }
}

TEST_F(ParseCloudPacketTest, MissingCollectionKeyFailsNamingTheKey) {
  settings_.Write({{"COLLECT_KEY", kAbsentSetting}});
  CJsonBase codec;
  Json::Value inner;
  std::string error;
  EXPECT_EQ(codec.ParseCloudPacket(inner, error, Outer("0", "4", "AAAA")), -1);
  EXPECT_NE(error.find("COLLECT_KEY"), std::string::npos) << error;
}

}  // namespace
