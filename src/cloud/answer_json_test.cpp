/*
 * Holds the one-pass answer writer to the jsoncpp tree byte for byte. Each answer's expected text
 * comes from TreeText, which ends with the line feed the appending functions leave off, so the
 * comparisons add "\n" to their output first. A table fixes which answers the one-pass reader
 * takes and which it hands back. Further tests cover the reordering of large members and the
 * upload packet, built once from a tree and once from the answer text.
 */
#include "cloud/answer_json.h"

#include <gtest/gtest.h>

#include <string>

#include "cloud/bindings.h"
#include "cloud/compact_json.h"
#include "testsupport/deploy_settings_fixture.h"

namespace {

// What the upload carried before the one-pass reader: the compact text of jsoncpp's tree.
std::string TreeText(const std::string& answer) { return CompactJsonText(AnswerToJson(answer)); }

struct AnswerCase {
  const char* name;
  // A std::string because some answers hold NUL bytes and are built with an explicit length.
  std::string answer;
  bool direct;  // read in one pass rather than through the tree
};

TEST(AnswerJsonTest, WritesTheBytesOfTheTreeWhicheverPathReadsTheAnswer) {
  // The integer rows sit on both sides of the limit: for 18446744073709551615 the last digit 5
  // still fits, while the 6 of 18446744073709551616 exceeds it and the token is read as a double.
  // In the duplicate row the last "a" and the last "b" survive, giving {"a":"last","b":{"z":2}}.
  const AnswerCase cases[] = {
      {"invoice with blanks and Chinese",
       " {\n\t\"xfmc\" : \"杭州某某科技有限公司\", \"je\": 123.45, \"sl\": 3,\r\n \"ok\": true,"
       " \"bz\": null, \"mx\": [ {\"z\":1, \"a\":2}, [ ], { } ] } ",
       true},
      {"unsorted members, nested", R"({"b":{"d":1,"c":[{"y":2,"x":3}]},"a":0,"B":"up"})", true},
      {"duplicate members, last wins in name order",
       R"({"b":1,"a":{"y":[1,2],"x":"first"},"b":{"z":2},"a":"last"})", true},
      {"empty name and names that differ only in length", R"({"ab":1,"":2,"a":3,"a\u0000":4})",
       true},
      {"escapes written the compact way", R"(["\u4e2d\ud83d\ude00","\/\b\f\n\r\t\"\\","\u0001"])",
       true},
      {"raw control, GBK and invalid UTF-8 bytes",
       std::string("{\"k\":\"\x01\t\xD6\xD0\xFF\x80\",\"n\":\"a\0b\"}", 24), true},
      {"integers at the 64-bit limits",
       "[0,-0,9223372036854775807,-9223372036854775808,18446744073709551615,2147483648]", true},
      {"integers beyond them become doubles", "[18446744073709551616,-9223372036854775809]", true},
      {"doubles", "[-0.0,2.5E+3,1e2,0.1,2.2250738585072014e-308,1.7976931348623157e308]", true},
      {"double underflow", "[4.9e-324]", false},
      {"scalar root with text behind it", "\"text\" ignored", true},
      {"not JSON at the first byte", "<fp>发票 \"引号\" \\</fp>", true},
      {"leading zeros", "[01]", false},
      {"number forms only the reader accepts", "[1.,-,.5]", false},
      {"double overflow", "[1e400]", false},
      {"lone surrogate", R"(["\udc00"])", false},
      {"comments", "{\"a\": /* c */ 1} // end", false},
      {"trailing comma after an empty name", R"({"":1,})", false},
      {"truncated", R"({"a":[1,2,{"b":"c")", false},
      {"bad escape", R"(["\x"])", false},
      {"deeper than the one-pass limit", std::string(300, '[') + std::string(300, ']'), false},
      {"deeper than the reader's limit", std::string(2000, '['), false},
      {"empty", "", false},
      {"NUL outside a string", std::string("[1\0]", 4), false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Text already in the buffer shows that success appends and that giving up cuts back to the
    // old length instead of clearing.
    std::string direct = "prefix";
    EXPECT_EQ(AppendAnswerJsonDirect(c.answer, direct), c.direct);
    // Left as it was when the answer goes to the tree.
    EXPECT_EQ(direct + "\n", c.direct ? "prefix" + TreeText(c.answer) : "prefix\n");
    std::string text;
    AppendAnswerJson(c.answer, text);
    EXPECT_EQ(text + "\n", TreeText(c.answer));
  }
}

TEST(AnswerJsonTest, ReordersAnObjectWhoseLargestMemberIsNotLast) {
  // The large member moves in place while the small ones are parked; every size arrangement.
  const std::string big = "\"" + std::string(5000, 'x') + "\"";
  // With two large members only the larger moves in place; the 5000-character one has to pass
  // through the parking buffer.
  const std::string bigger = "\"" + std::string(6000, 'y') + "\"";
  // In the first answer "m" moves right, from offset 1 to 7, behind "a":1 and a comma; in the
  // second it moves left, from 13 to 7. The last answer reorders a nested object, so the members
  // do not start at the front of the output.
  for (const std::string& answer :
       {"{\"m\":" + big + ",\"a\":1,\"z\":[2]}", "{\"z\":1,\"a\":2,\"m\":" + big + "}",
        "{\"z\":" + big + ",\"m\":" + bigger + ",\"a\":0}", "{\"b\":{\"z\":" + big + ",\"a\":1}}"}) {
    std::string text;
    // Must be the direct call: AppendAnswerJson would fall back to the tree and hide a failure.
    ASSERT_TRUE(AppendAnswerJsonDirect(answer, text));
    EXPECT_EQ(text + "\n", TreeText(answer));
  }
}

// An invoice answer large enough to be compressed: members out of order, blanks, amounts.
std::string InvoiceAnswer(int invoices) {
  std::string text = "{ \"zt\": \"0\", \"data\": [";
  for (int i = 0; i < invoices; ++i) {
    if (i > 0) text += ",";
    const std::string n = std::to_string(i);
    text += "\n  { \"fphm\": \"" + n + "\", \"xfmc\": \"杭州某某科技有限公司\", \"je\": " + n +
            ".45, \"se\": -" + n + ".06, \"bz\": \"备注\\t" + n + "\", \"hsbz\": false }";
  }
  return text + "], \"msg\": \"成功\" }";
}

TEST(AnswerJsonTest, UploadPacketOfTheAnswerTextIsTheTreePacket) {
  TestDeploySettings settings;
  for (const std::string& answer : {InvoiceAnswer(2), InvoiceAnswer(400), std::string("a\"b")}) {
    s_CloudQssc_Req request;
    request.taxNo = "91330106MA2H3K7Q5X";
    request.machineNo = 7;
    request.ruleId = "R\"1";
    request.attach = "附件";
    request.macAddr = "00-1A-2B-3C-4D-5E";
    request.response = AnswerToJson(answer);
    std::string tree;
    std::string error;
    ASSERT_TRUE(Json_CloudQssc().BuildRequest(request, tree, error)) << error;
    // Emptied so that the second packet can take the answer only from responseText.
    request.response = Json::Value();
    // The address stays valid for the build because the loop's list owns the string.
    request.responseText = &answer;
    std::string direct;
    ASSERT_TRUE(Json_CloudQssc().BuildRequest(request, direct, error)) << error;
    EXPECT_EQ(direct, tree);
  }
}

}  // namespace
