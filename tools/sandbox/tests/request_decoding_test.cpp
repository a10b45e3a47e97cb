#include <gtest/gtest.h>

#include "codec/base64.h"
#include "codec/sm4.h"
#include "codec/zip.h"
#include "sandbox/lib/cloud_wire.h"

namespace sandbox {
namespace {

// Test key texts: 39 Base64 characters, of which 5..36 form the key.
const std::string kCollectKey = "Qm0xN2FrZXlfX2NvbGxlY3Rfa2V5XzAxMjM0NTY";
const std::string kLogKey = "Zz0xN2xvZ19rZXlfX2xvZ19rZXlfX3h5ejk4NzY";

std::string ContentUnder(const std::string& keyText, const std::string& text) {
  std::string key = keyText.substr(4, 32);
  Base64Decode(key, key.size());
  std::string content, error;
  EXPECT_TRUE(Sm4EncryptBase64(text, key, content, error)) << error;
  return content;
}

std::string Packet(const std::string& content, const std::string& zipCode) {
  return R"({"appid":"0123","content":")" + content + R"(","encryptCode":"4","zipCode":")" +
         zipCode + "\"}\n";
}

TEST(RequestDecodingTest, CompressedRequestsInflateWithoutAnAnnouncedLength) {
  std::string inner =
      R"({"response":{"rows":")" + std::string(300000, 'x') + "\"},\"taxNo\":\"T\"}\n";
  std::string packed, error;
  ASSERT_TRUE(ZipCompress(inner, packed, error)) << error;

  DecodedRequest decoded =
      DecodeCollectRequest(Packet(ContentUnder(kCollectKey, packed), "1"), kCollectKey);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.innerText, inner);
  EXPECT_EQ(decoded.appid, "0123");
  EXPECT_EQ(decoded.inner["taxNo"].asString(), "T");
}

TEST(RequestDecodingTest, MalformedRequestsAreRefusedWithAReason) {
  const std::string underLogKey = ContentUnder(kLogKey, "{\"taxNo\":\"1\"}\n");
  struct Case {
    std::string body;
    const char* reason;
  };
  const Case cases[] = {
      {"not json", "outer packet is not JSON"},
      {"[1,2]", "not a JSON object"},
      {R"({"appid":"","content":"","encryptCode":"4"})", "zipCode is missing"},
      {R"({"appid":"","content":12,"encryptCode":"4","zipCode":"0"})",
       "content is missing or not a string"},
      {R"({"appid":"","content":"","encryptCode":"4","zipCode":"0","x":"1"})", "other than"},
      {R"({"appid":"","content":"","encryptCode":"2","zipCode":"0"})", "encryptCode is \"2\""},
      {R"({"appid":"","content":"","encryptCode":"4","zipCode":"3"})", "zipCode is \"3\""},
      {Packet(underLogKey, "0"), "inner packet is not JSON"},
      {Packet(underLogKey, "1"), "does not uncompress"},
      {Packet(ContentUnder(kCollectKey, "[1]\n"), "0"), "not a JSON object"},
  };
  for (const Case& c : cases) {
    DecodedRequest decoded = DecodeCollectRequest(c.body, kCollectKey);
    EXPECT_FALSE(decoded.ok) << c.body;
    EXPECT_NE(decoded.error.find(c.reason), std::string::npos) << c.body << " -> " << decoded.error;
  }
  EXPECT_NE(DecodeRunLogRequest(R"({"content":"x"})", kLogKey).error.find("prefix"),
            std::string::npos);
}

}  // namespace
}  // namespace sandbox
