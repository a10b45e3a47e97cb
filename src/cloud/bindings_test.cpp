/*
 * Feeds answers to ParseResponse of the four cloud bindings and checks the result, the error text,
 * the record and, in the outcome table, the log. ParseWith pairs a binding with its record type
 * and captures what is logged during the call. The fixture provides deployment settings and an
 * agent executable, and encrypts content with a key taken from those same settings, so that the
 * bindings can decode it. The later tests call Json_CloudQscx directly, because they need a record
 * filled beforehand or one of the wrong type.
 */
#include "cloud/bindings.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <fstream>
#include <memory>

#include "cloud/compact_json.h"
#include "cloud/testing/log_capture.h"
#include "cloud/testing/openssl_oracle.h"
#include "platform/process.h"
#include "testsupport/deploy_settings_fixture.h"

namespace {

enum class Binding { kQscx, kQspd, kQssc, kElkLog };

// What one ParseResponse call left behind. The record is held through its base type; a test that
// needs the content casts it to the type ParseWith created for that binding.
struct Parsed {
  bool result = false;
  std::string errorText;
  std::unique_ptr<CldRspData> response;
  std::vector<std::string> log;
};

// The errorText argument is what the caller's string holds before the call. Starting from
// "previous" tells a parse that leaves the string alone from one that empties it: "<html>" keeps
// "previous", while a run log answer with code "0" and no message ends with "".
Parsed ParseWith(Binding binding, const std::string& text, const std::string& errorText = "") {
  Parsed parsed;
  parsed.errorText = errorText;
  // Has to exist before the binding runs, and its lines are read before it goes out of scope.
  LogCapture log;
  switch (binding) {
    case Binding::kQscx:
      // The record has to be the binding's own type; any other is refused before the answer's code
      // reaches it.
      parsed.response = std::make_unique<s_CloudQscx_Rsp>();
      parsed.result = Json_CloudQscx().ParseResponse(text, *parsed.response, parsed.errorText);
      break;
    case Binding::kQspd:
      parsed.response = std::make_unique<s_CloudQspd_Rsp>();
      parsed.result = Json_CloudQspd().ParseResponse(text, *parsed.response, parsed.errorText);
      break;
    case Binding::kQssc:
      parsed.response = std::make_unique<s_CloudQssc_Rsp>();
      parsed.result = Json_CloudQssc().ParseResponse(text, *parsed.response, parsed.errorText);
      break;
    case Binding::kElkLog:
      parsed.response = std::make_unique<s_ZelCloudElkLog_Rsp>();
      parsed.result = Json_ZelCloudElkLog().ParseResponse(text, *parsed.response, parsed.errorText);
      break;
  }
  parsed.log = log.lines();
  return parsed;
}

class BindingParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The QSPD/QSSC bindings digest the agent's executable; give them one so they log nothing.
    std::ofstream(settings_.directory() + kAgentExecutableName, std::ios::binary) << "agent";
  }
  // A success answer whose content is `inner`, encrypted the way the cloud does it.
  std::string Answer(const std::string& inner) const {
    // Only `inner` is encrypted; the code, the message and the two format members stay readable in
    // the outer object.
    Json::Value outer(Json::objectValue);
    outer["code"] = "0";
    outer["message"] = "\xE6\x88\x90\xE5\x8A\x9F";
    outer["zipCode"] = "0";
    outer["encryptCode"] = "4";
    // The key text comes from the fixture's settings, so settings_ must stay alive and unchanged
    // until the answer has been parsed.
    outer["content"] = OpenSslSm4EncryptBase64(inner, OracleContentKey(settings_.collectKeyText()));
    return CompactJsonText(outer);
  }
  TestDeploySettings settings_;
};

TEST_F(BindingParseTest, ResultErrorTextAndLogOfEveryOutcome) {
  const std::string kNotContainer = "不是正确的Json对象或数组";
  // Has an odd zipCode and neither encryptCode nor content, yet it is expected to be read without
  // complaint: once the code says refused, the packet members do not matter. The whole answer then
  // becomes the error text.
  const std::string refusal = R"({"code":"1","message":"拒绝","zipCode":"9"})";
  // The code reports success, so here the packet members are examined, and encryptCode "1" is
  // turned down where Answer's "4" is accepted.
  const std::string badEncryption = R"({"code":"0","zipCode":"0","encryptCode":"1","content":""})";
  struct Case {
    const char* name;
    Binding binding;
    std::string text;
    // True means the answer was read, even if the cloud refused. The run log binding is stricter:
    // its rows give true for "0000" alone, and even "0" is a failure.
    bool result;
    std::string errorText;
    // "-1" marks an answer from which no code was taken, "" one that was read but has no code. A
    // message of the wrong type also leaves "-1" although its code "0000" was fine, so a record is
    // not half filled. The refused packet shows "0", because code and message are stored before
    // the content is unpacked.
    std::string code;
    std::string message;
    // The fetch bindings log a non-container answer with a prefix naming the interface, the run
    // log binding logs the bare text, and plain refusals log nothing.
    std::vector<std::string> log;
  } cases[] = {
      {"not JSON", Binding::kQspd, "<html>", false, "previous", "-1", "", {}},
      {"not JSON, run log", Binding::kElkLog, "", false, "previous", "-1", "", {}},
      {"nested too deep", Binding::kQssc, std::string(5000, '['), false, "previous", "-1", "", {}},
      {"number",
       Binding::kQscx,
       "42",
       false,
       kNotContainer,
       "-1",
       "",
       {"Parse Qscx Json error:" + kNotContainer}},
      {"string",
       Binding::kQspd,
       "\"x\"",
       false,
       kNotContainer,
       "-1",
       "",
       {"Parse Qspd Json error:" + kNotContainer}},
      {"boolean",
       Binding::kQssc,
       "true",
       false,
       kNotContainer,
       "-1",
       "",
       {"Parse Qssc Json error:" + kNotContainer}},
      {"number, run log", Binding::kElkLog, "42", false, kNotContainer, "-1", "", {kNotContainer}},
      {"refused", Binding::kQscx, refusal, true, refusal, "1", "拒绝", {}},
      {"code missing",
       Binding::kQspd,
       R"({"message":"m"})",
       true,
       R"({"message":"m"})",
       "",
       "m",
       {}},
      {"empty array", Binding::kQssc, "[]", true, "[]", "", "", {}},
      {"null", Binding::kQspd, "null", true, "null", "", "", {}},
      {"comment and trailing text",
       Binding::kQspd,
       "/* c */ {\"code\":\"2\"} tail",
       true,
       "/* c */ {\"code\":\"2\"} tail",
       "2",
       "",
       {}},
      {"packet refused",
       Binding::kQspd,
       badEncryption,
       false,
       "云端返回加密类型不正确",
       "0",
       "",
       {"Parse Cloud Packetd:云端返回加密类型不正确"}},
      {"code a number", Binding::kQspd, R"({"code":0})", false, "code节点类型错误", "-1", "", {}},
      {"message an object",
       Binding::kElkLog,
       R"({"code":"0000","message":{}})",
       false,
       "message节点类型错误",
       "-1",
       "",
       {}},
      {"run log accepted",
       Binding::kElkLog,
       R"({"code":"0000","message":"ok"})",
       true,
       "previous",
       "0000",
       "ok",
       {}},
      {"run log refused",
       Binding::kElkLog,
       R"({"code":"0001","message":"M"})",
       false,
       "M",
       "0001",
       "M",
       {}},
      {"run log code 0", Binding::kElkLog, R"({"code":"0"})", false, "", "0", "", {}},
      {"run log code missing", Binding::kElkLog, "{}", false, "", "", "", {}},
      {"run log code true",
       Binding::kElkLog,
       R"({"code":true,"message":false})",
       false,
       "false",
       "true",
       "false",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed = ParseWith(c.binding, c.text, "previous");
    EXPECT_EQ(parsed.result, c.result);
    EXPECT_EQ(parsed.errorText, c.errorText);
    EXPECT_EQ(parsed.response->code, c.code);
    EXPECT_EQ(parsed.response->message, c.message);
    // Compares the complete list, so an unexpected extra line fails the case as well.
    EXPECT_EQ(parsed.log, c.log);
  }
}

TEST_F(BindingParseTest, FetchAnswersCarryTheDecodedContentWhole) {
  Parsed parsed = ParseWith(Binding::kQspd, Answer("[]"));
  ASSERT_TRUE(parsed.result) << parsed.errorText;
  EXPECT_EQ(parsed.response->code, "0");
  EXPECT_EQ(parsed.response->message, "\xE6\x88\x90\xE5\x8A\x9F");
  // An empty array must stay an array; a null value would not compare equal.
  EXPECT_EQ(static_cast<s_CloudQspd_Rsp&>(*parsed.response).content, Json::Value(Json::arrayValue));

  // Members are written in name order here because CompactJsonText sorts them; another order would
  // fail the text comparison below.
  const std::string tasks = R"([{"attach":"x","request":{"a":1},"ruleId":"R1","url":"/q"}])";
  parsed = ParseWith(Binding::kQssc, Answer(tasks));
  ASSERT_TRUE(parsed.result) << parsed.errorText;
  EXPECT_EQ(CompactJsonText(static_cast<s_CloudQssc_Rsp&>(*parsed.response).content), tasks + "\n");

  // The content itself must be an object or array too. This error text starts with the offending
  // content, unlike the one for a bare outer value.
  parsed = ParseWith(Binding::kQspd, Answer("7"));
  EXPECT_FALSE(parsed.result);
  EXPECT_EQ(parsed.errorText, "7不是正确的Json对象或数组");
}

TEST_F(BindingParseTest, ConfigurationMembersFollowTheReadRules) {
  // The expected values show the conversions: "30s" gives 30, "abc" gives 0, 2.9 and -2.9 are cut
  // to 2 and -2, and "99999999999" stops at 2147483647. A number outside the 32-bit range, such as
  // 2147483648, is an error instead of being clamped. Members that are absent from an accepted
  // answer are reset to zero or empty, not kept.
  struct Case {
    const char* inner;
    bool result;
    std::string errorText;
    int32_t timeInterval;
    // The lowest value is written as -2147483647 - 1 in the table because the literal 2147483648
    // does not fit a 32-bit int before the minus is applied.
    int32_t taxCount;
    const char* processList;
    const char* authData;
    double memory;
  } cases[] = {
      {R"({"timeInterval":"30s","taxCount":2.9,"memory":"3.5","authData":"1",)"
       R"("processList":"a.exe,b.exe"})",
       true, "", 30, 2, "a.exe,b.exe", "1", 3.5},
      {R"({"timeInterval":"abc"})", true, "", 0, 0, "", "", 0.0},
      {R"({"timeInterval":" -5","taxCount":-2.9,"memory":" 4GB","authData":true})", true, "", -5,
       -2, "", "true", 4.0},
      {R"({"timeInterval":"99999999999","taxCount":true,"memory":null})", true, "", 2147483647, 1,
       "", "", 0.0},
      {R"({"taxCount":-2147483648})", true, "", 0, -2147483647 - 1, "", "", 0.0},
      {R"({"taxCount":null})", true, "", 0, 0, "", "", 0.0},
      {"[]", true, "", 0, 0, "", "", 0.0},
      {"null", true, "", 0, 0, "", "", 0.0},
      // Types the read rules do not cover: the answer is refused, the record left as it was.
      {R"({"timeInterval":30})", false, "timeInterval节点类型错误", 11, 12, "keep", "keep", 13.0},
      {R"({"memory":4})", false, "memory节点类型错误", 11, 12, "keep", "keep", 13.0},
      {R"({"processList":["a.exe"]})", false, "processList节点类型错误", 11, 12, "keep", "keep",
       13.0},
      {R"({"authData":{}})", false, "authData节点类型错误", 11, 12, "keep", "keep", 13.0},
      {R"({"taxCount":"5"})", false, "taxCount节点类型错误", 11, 12, "keep", "keep", 13.0},
      {R"({"taxCount":[5]})", false, "taxCount节点类型错误", 11, 12, "keep", "keep", 13.0},
      {R"({"taxCount":2147483648})", false, "taxCount的值超出整数范围", 11, 12, "keep", "keep",
       13.0},
      {R"({"taxCount":-3e10})", false, "taxCount的值超出整数范围", 11, 12, "keep", "keep", 13.0},
      {R"({"taxCount":18446744073709551615})", false, "taxCount的值超出整数范围", 11, 12, "keep",
       "keep", 13.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inner);
    s_CloudQscx_Rsp response;
    // These starting values differ from the zeros and empty strings of an accepted answer, so a
    // refused answer that changed just one member would show.
    response.timeInterval = 11;
    response.taxCount = 12;
    response.processList = "keep";
    response.authData = "keep";
    response.memory = 13.0;
    std::string errorText;
    EXPECT_EQ(Json_CloudQscx().ParseResponse(Answer(c.inner), response, errorText), c.result);
    EXPECT_EQ(errorText, c.errorText);
    EXPECT_EQ(response.timeInterval, c.timeInterval);
    EXPECT_EQ(response.taxCount, c.taxCount);
    EXPECT_EQ(response.processList, c.processList);
    EXPECT_EQ(response.authData, c.authData);
    // Exact comparison works because 3.5, 4.0 and 13.0 have exact binary forms.
    EXPECT_EQ(response.memory, c.memory);
  }
}

TEST_F(BindingParseTest, RefusalLeavesTheConfigurationUntouched) {
  s_CloudQscx_Rsp response;
  response.timeInterval = 11;
  response.memory = 13.0;
  // The content is not a valid packet; the call still succeeds because a refused answer's content
  // is not decoded.
  const std::string text = R"({"code":"1","message":"未授权","content":"ignored"})";
  std::string errorText;
  EXPECT_TRUE(Json_CloudQscx().ParseResponse(text, response, errorText));
  EXPECT_EQ(errorText, text);
  EXPECT_EQ(response.code, "1");
  EXPECT_EQ(response.message, "未授权");
  // Unlike an accepted "[]", which resets the members to zero, a refusal keeps the earlier
  // configuration in force.
  EXPECT_EQ(response.timeInterval, 11);
  EXPECT_EQ(response.memory, 13.0);
}

TEST_F(BindingParseTest, ARecordOfAnotherInterfaceIsRefused) {
  s_CloudQspd_Rsp wrong;
  std::string errorText;
  // The answer text is readable, so the record's type is the one reason left for the false result.
  EXPECT_FALSE(Json_CloudQscx().ParseResponse(R"({"code":"1"})", wrong, errorText));
  EXPECT_FALSE(errorText.empty());
  // Still "-1" and not the answer's "1": the type check comes before anything is written to the
  // record.
  EXPECT_EQ(wrong.code, "-1");
}

}  // namespace
