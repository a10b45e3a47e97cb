#include "codec/sm4.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/base64.h"

namespace {

const unsigned char kStandardKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                        0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
const unsigned char kStandardCipher[16] = {0x68, 0x1e, 0xdf, 0x34, 0xd2, 0x06, 0x96, 0x5e,
                                           0x86, 0xb3, 0xe9, 0x4f, 0x53, 0x6e, 0x42, 0x46};
const unsigned char kMillionCipher[16] = {0x59, 0x52, 0x98, 0xc7, 0xc6, 0xfd, 0x27, 0x1f,
                                          0x04, 0x02, 0xf8, 0x04, 0xc3, 0x3d, 0x3f, 0x66};

std::string Bytes(const unsigned char* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

std::string ToBase64(const std::string& bytes) {
  std::vector<unsigned char> text(4 * ((bytes.size() + 2) / 3) + 1);
  int n = EVP_EncodeBlock(text.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(text.data()), n);
}

// SM4-ECB of the zero-filled plaintext as the oracle computes it.
std::string OpenSslEncrypt(const std::string& plaintext, const unsigned char key[16]) {
  std::string filled = plaintext;
  filled.resize((plaintext.size() + 15) / 16 * 16, '\0');
  std::string cipher(filled.size() + 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_sm4_ecb(), nullptr, key, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int n = 0, tail = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&cipher[0]), &n,
                    reinterpret_cast<const unsigned char*>(filled.data()),
                    static_cast<int>(filled.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&cipher[n]), &tail);
  EVP_CIPHER_CTX_free(ctx);
  cipher.resize(n + tail);
  return cipher;
}

TEST(Sm4, StandardSingleBlock) {
  Sm4RoundKeys keys;
  Sm4ExpandKey(kStandardKey, keys);
  unsigned char block[16];
  Sm4CryptBlocks(keys, kStandardKey, block, 1);  // the example's plaintext equals its key
  EXPECT_EQ(Bytes(block, 16), Bytes(kStandardCipher, 16));
  Sm4ReverseKeys(keys);
  Sm4CryptBlocks(keys, block, block, 1);
  EXPECT_EQ(Bytes(block, 16), Bytes(kStandardKey, 16));
}

TEST(Sm4, StandardMillionEncryptions) {
  Sm4RoundKeys keys;
  Sm4ExpandKey(kStandardKey, keys);
  unsigned char block[16];
  std::memcpy(block, kStandardKey, 16);
  for (int i = 0; i < 1000000; ++i) Sm4CryptBlocks(keys, block, block, 1);
  EXPECT_EQ(Bytes(block, 16), Bytes(kMillionCipher, 16));
}

TEST(Sm4EncryptBase64, StandardBlockGivesExactlyOneCipherBlock) {
  std::string output, error;
  ASSERT_TRUE(Sm4EncryptBase64(Bytes(kStandardKey, 16), Bytes(kStandardKey, 16), output, error));
  EXPECT_EQ(output, "aB7fNNIGll6Gs+lPU25CRg==");
  EXPECT_EQ(error, "");
}

TEST(Sm4EncryptBase64, EmptyPlaintextGivesEmptyText) {
  std::string output = "old", error;
  EXPECT_TRUE(Sm4EncryptBase64("", "0123456789abcdef", output, error));
  EXPECT_EQ(output, "");
}

TEST(Sm4EncryptBase64, SeventeenBytesTakeTwoBlocksAndComeBack) {
  const std::string key = "0123456789abcdefIGNORED";
  const std::string plaintext = "seventeen bytes!!";
  std::string cipherText, plain, error;
  ASSERT_TRUE(Sm4EncryptBase64(plaintext, key, cipherText, error));
  EXPECT_EQ(cipherText.size(), 44u);  // 32 bytes
  ASSERT_TRUE(Sm4DecryptBase64(cipherText, key, plain, error));
  EXPECT_EQ(plain, plaintext);
  // Only the first 16 bytes of the key text count.
  ASSERT_TRUE(Sm4DecryptBase64(cipherText, "0123456789abcdef", plain, error));
  EXPECT_EQ(plain, plaintext);
}

TEST(Sm4EncryptBase64, RandomLengthsMatchOpenSslAndRoundTrip) {
  std::mt19937 random(3);
  std::vector<size_t> lengths = {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 4095, 4096};
  for (int i = 0; i < 150; ++i) lengths.push_back(random() % 4097);
  for (size_t length : lengths) {
    unsigned char key[16];
    for (unsigned char& k : key) k = static_cast<unsigned char>(random());
    std::string plaintext(length, '\0');
    for (char& c : plaintext) c = static_cast<char>(1 + random() % 255);  // no NUL inside
    std::string keyText = Bytes(key, 16);

    std::string cipherText, error;
    ASSERT_TRUE(Sm4EncryptBase64(plaintext, keyText, cipherText, error));
    ASSERT_EQ(cipherText, ToBase64(OpenSslEncrypt(plaintext, key))) << length;

    std::string plain;
    if (length == 0) continue;
    ASSERT_TRUE(Sm4DecryptBase64(cipherText, keyText, plain, error));
    ASSERT_EQ(plain, plaintext) << length;
  }
}

TEST(Sm4EncryptBase64, ShortKeyIsFilledWithZeroBytes) {
  const unsigned char filled[16] = {'k', 'e', 'y'};
  std::string output, error;
  ASSERT_TRUE(Sm4EncryptBase64("some plaintext", "key", output, error));
  EXPECT_EQ(output, ToBase64(OpenSslEncrypt("some plaintext", filled)));
}

TEST(Sm4DecryptBase64, NothingDecodedGivesEmptyOutputAndAStdoutLine) {
  for (const std::string text : {"", "***", "\n\n\n\n"}) {
    std::string output = "old", error;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Sm4DecryptBase64(text, "0123456789abcdef", output, error));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "base64解码出错\n");
    EXPECT_EQ(output, "");
    EXPECT_EQ(error, "");
  }
}

TEST(Sm4DecryptBase64, DecryptsTheValidPrefixAndStopsAtAZeroByte) {
  const unsigned char* key = kStandardKey;
  const std::string keyText = Bytes(key, 16);
  std::string plaintext = std::string("first block 16 b") + std::string("second\0hidden!!!", 16);
  std::string cipher = OpenSslEncrypt(plaintext, key);
  std::string output, error;

  ASSERT_TRUE(Sm4DecryptBase64(ToBase64(cipher), keyText, output, error));
  EXPECT_EQ(output, "first block 16 bsecond");

  // Base64 rejected after the first block: only that block is decrypted.
  ASSERT_TRUE(Sm4DecryptBase64(ToBase64(cipher.substr(0, 15 + 3)) + "!" + ToBase64(cipher), keyText,
                               output, error));
  EXPECT_EQ(output, "first block 16 b");
}

TEST(Sm4DecryptBase64, TrailingPartialBlockIsDropped) {
  const std::string keyText = Bytes(kStandardKey, 16);
  std::string cipher = OpenSslEncrypt("0123456789ABCDEFghijklmnopqrstuv", kStandardKey);
  for (size_t extra : {1, 5, 15}) {
    std::string output, error;
    ASSERT_TRUE(Sm4DecryptBase64(ToBase64(cipher.substr(0, 16 + extra)), keyText, output, error));
    EXPECT_EQ(output, "0123456789ABCDEF") << extra;
  }
  std::string output = "old", error;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Sm4DecryptBase64(ToBase64(cipher.substr(0, 7)), keyText, output, error));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(output, "");
}

}  // namespace
