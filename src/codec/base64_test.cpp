/*
 * Checks the in-place Base64 encoder and decoder, the string wrapper and the length calculation
 * against literal tables and OpenSSL's EVP_EncodeBlock. Two helpers carry most cases: one encodes
 * into a buffer sized by Base64EncodedLength, the other decodes a copy of the text, and feeding
 * the first into the second gives the round trips. Random input comes from fixed seeds, so a
 * failing length or position can be reproduced.
 */
#include "codec/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "diag/aprintf.h"

namespace {

// Decodes `text` in a heap buffer of exactly its size plus terminator, so reading past the
// terminator shows up under AddressSanitizer.
std::string DecodeExact(const std::string& text) {
  std::vector<unsigned char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  // A nonsense start value, so a decoder that left `count` unset would not pass by luck.
  size_t count = 12345;
  Base64DecodeInPlace(buffer.data(), count);
  return std::string(reinterpret_cast<const char*>(buffer.data()), count);
}

std::string EncodeInPlace(const std::string& bytes) {
  size_t length = 0;
  // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
  EXPECT_TRUE(Base64EncodedLength(bytes.size(), length));
  // The extra byte takes the terminator, which lands at buffer[length]; for empty input it is the
  // whole buffer.
  std::vector<unsigned char> buffer(length + 1, 0);
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  Base64EncodeInPlace(buffer.data(), bytes.size());
  EXPECT_EQ(buffer[length], '\0');
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

TEST(Base64DecodeInPlace, AcceptsGroupsUntilTheFirstRejectedOne) {
  struct Case {
    // std::string rather than a C string, since the last case decodes to bytes that begin with
    // NUL.
    std::string text;
    std::string decoded;
  } cases[] = {
      {"", ""},
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"QQ==QUJD", "AABC"},  // texts written one after another
      {"QQ=A", "A"},         // "=" in position 3 ends the group's output
      {"QUJDREVG", "ABCDEF"},
      {"QUJD\nREVG", "ABC"},
      {"QUJD REVG", "ABC"},
      {"QUJD-_VG", "ABC"},
      {"QUJD\x80QUJD", "ABC"},
      {"QUJ", ""},  // incomplete group: terminator inside
      {"Q", ""},
      {"QUJDQ", "ABC"},
      {"QU==", "A"},
      {"Q===", ""},  // "=" in position 2 is not accepted
      {"=QUJ", ""},
      {"QUI=A", "AB"},
      {"QUJD=", "ABC"},
      {"AAEC", std::string("\0\1\2", 3)},
  };
  // In "QU==" the letters stand for 16 and 20, bits 010000 010100: the first eight give 0x41, "A",
  // and the left-over 0100 is ignored rather than refused.
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeExact(c.text), c.decoded) << c.text;
  }
}

TEST(Base64DecodeInPlace, WritesTerminatorAfterACompleteText) {
  unsigned char buffer[] = "QUJDQQ==";
  size_t count = 0;
  Base64DecodeInPlace(buffer, count);
  ASSERT_EQ(count, 4u);
  // Without the written terminator the tail of the input would still follow and the text would
  // read "ABCAQQ==".
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "ABCA");
}

TEST(Base64EncodeInPlace, EncodesRfc4648Vectors) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""},        {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
               {"abc", "YWJj"}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeInPlace(c.bytes), c.text) << c.bytes;
  }
}

TEST(Base64, RandomBytesMatchOpenSslAndRoundTrip) {
  std::mt19937 random(7);
  for (size_t n = 0; n < 400; ++n) {
    std::string bytes(n, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    // EVP_EncodeBlock also writes a NUL, hence the extra byte: n = 4 needs 4 * 2 + 1 = 9.
    std::vector<unsigned char> expected(4 * ((n + 2) / 3) + 1);
    int length = EVP_EncodeBlock(
        expected.data(), reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(n));
    std::string text = EncodeInPlace(bytes);
    ASSERT_EQ(text, std::string(reinterpret_cast<const char*>(expected.data()), length)) << n;
    ASSERT_EQ(DecodeExact(text), bytes) << n;
  }
}

TEST(Base64DecodeInPlace, LongTextsAcrossPieceBoundaries) {
  // Texts of several thousand characters: concatenated texts with "=" groups at varying
  // positions, and a rejected character at every position around 4096 and 8192.
  std::mt19937 random(13);
  for (int round = 0; round < 20; ++round) {
    std::string bytes, text;
    for (int part = 0; part < 3; ++part) {
      std::string piece(1000 + random() % 3000, '\0');
      for (char& b : piece) b = static_cast<char>(random());
      bytes += piece;
      // Each piece is encoded on its own, so its "=" fill ends up in the middle of the joined text
      // whenever its size is not a multiple of 3.
      text += EncodeInPlace(piece);
    }
    ASSERT_EQ(DecodeExact(text), bytes) << round;
  }
  // 9000 bytes give 12000 characters without fill, so each position below lies well inside the
  // text.
  std::string bytes(9000, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  std::string text = EncodeInPlace(bytes);
  for (size_t at : {4091, 4092, 4093, 4095, 4096, 4097, 4099, 4100, 8191, 8192, 8195}) {
    std::string broken = text;
    broken[at] = '*';
    // The group holding the bad character yields nothing: at 4099 there are 4099 / 4 = 1024 whole
    // groups before it, so 3072 bytes. Cutting the text at the same place must give the same
    // bytes.
    ASSERT_EQ(DecodeExact(broken), bytes.substr(0, at / 4 * 3)) << at;
    ASSERT_EQ(DecodeExact(text.substr(0, at)), bytes.substr(0, at / 4 * 3)) << at;
  }
}

TEST(Base64Decode, ReplacesTextByTheDecodedPrefix) {
  std::string text = "QUJDREVG";
  ASSERT_TRUE(Base64Decode(text, 4));  // only the first four characters count
  EXPECT_EQ(text, "ABC");

  text = "AAECQUJD*QUJD";
  ASSERT_TRUE(Base64Decode(text, text.size()));
  EXPECT_EQ(text, std::string("\0\1\2ABC", 6));

  text = "";
  // Length 0 still allocates one byte, so empty input succeeds instead of looking like a failed
  // allocation.
  ASSERT_TRUE(Base64Decode(text, 0));
  EXPECT_EQ(text, "");
}

TEST(Base64Decode, WorkBufferThatCannotBeHadIsLogged) {
  std::vector<std::string> lines;
  SetDiagnosticLineObserver([&](const std::string& line) { lines.push_back(line); });
  std::string text = "QUJD";
  EXPECT_FALSE(Base64Decode(text, SIZE_MAX));  // length + 1 does not exist
  // Cleared before `lines` goes out of scope, because the lambda holds a reference to it.
  SetDiagnosticLineObserver(nullptr);
  EXPECT_EQ(text, "QUJD");
  // Base64Decode sends the message and the newline in two calls; the observer is expected to
  // report them as one line without the newline.
  EXPECT_EQ(lines, std::vector<std::string>{"BD-内存失败"});
}

TEST(Base64EncodedLength, RefusesLengthsThatOverflow) {
  size_t length = 0;
  ASSERT_TRUE(Base64EncodedLength(7, length));
  // 7 bytes are two full groups and one started group, 3 * 4 = 12.
  EXPECT_EQ(length, 12u);
  EXPECT_FALSE(Base64EncodedLength(SIZE_MAX, length));
}

}  // namespace
