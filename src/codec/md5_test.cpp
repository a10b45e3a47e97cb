/*
 * Checks the file digest and the incremental MD5 calls against fixed digests and against OpenSSL.
 * The fixture gives its tests a scratch folder, where WriteFile stores the bytes whose path then
 * goes to FileMd5Hex. The test of piecewise updates works on a context directly and needs no file.
 */
#include "codec/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class FileMd5HexTest : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture do not share a folder.
    folder_ = fs::temp_directory_path() /
              ("qm_md5_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left under the same name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = (folder_ / name).string();
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path folder_;
};

std::string OpenSslMd5Hex(const std::string& bytes) {
  unsigned char digest[16];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

TEST_F(FileMd5HexTest, Rfc1321Suite) {
  struct Case {
    const char* message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The same file is truncated and rewritten for each case; the empty message leaves nothing but
    // padding to hash.
    EXPECT_EQ(FileMd5Hex(WriteFile("message", c.message), error), c.digest) << c.message;
    EXPECT_EQ(error, "");
  }
}

TEST_F(FileMd5HexTest, FilesAroundTheChunkSizeMatchOpenSsl) {
  std::mt19937 random(5);
  // 55 and 56 bytes lie on either side of the point where padding needs another block; 1023 to
  // 1025 straddle the 1024-byte read.
  for (size_t size : {55, 56, 63, 64, 1023, 1024, 1025, 4096, 100000}) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    std::string error;
    EXPECT_EQ(FileMd5Hex(WriteFile("data", bytes), error), OpenSslMd5Hex(bytes)) << size;
  }
}

TEST_F(FileMd5HexTest, MissingFileNamesThePath) {
  std::string path = (folder_ / "absent.exe").string();
  std::string error;
  EXPECT_EQ(FileMd5Hex(path, error), "");
  EXPECT_EQ(error, "fopen failed:" + path);
}

TEST(Md5Update, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  std::mt19937 random(9);
  std::string bytes(5000, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  // The bytes stay the same while each round cuts them at different places.
  for (int round = 0; round < 20; ++round) {
    Md5Context context;
    Md5Init(context);
    for (size_t at = 0; at < bytes.size();) {
      // Pieces of 0 to 149 bytes cover empty updates, ones that only add to the pending bytes, and
      // ones spanning whole blocks.
      size_t piece = std::min<size_t>(random() % 150, bytes.size() - at);
      Md5Update(context, bytes.data() + at, piece);
      at += piece;
    }
    unsigned char digest[16];
    Md5Final(context, digest);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    ASSERT_EQ(std::string(hex), OpenSslMd5Hex(bytes));
  }
}

}  // namespace
