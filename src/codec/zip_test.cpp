#include "codec/zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>

#include "codec/base64.h"
#include "codec/messages.h"

namespace {

const std::string kBufError = "解压缩错误代码:-5, Z_BUF_ERROR, 输出缓冲区中没有足够的空间";

std::string Compressed(const std::string& content) {
  std::string output, error;
  EXPECT_TRUE(ZipCompress(content, output, error)) << error;
  EXPECT_EQ(error, "");
  return output;
}

TEST(ZipCompress, EmptyInputGivesTheEmptyZlibStream) { EXPECT_EQ(Compressed(""), "eJwDAAAAAAE="); }

TEST(ZipUncompress, EmptyStreamNeedsAPositiveAnnouncedLength) {
  std::string output = "old", error;
  ASSERT_TRUE(ZipUncompress("eJwDAAAAAAE=", 1, output, error));
  EXPECT_EQ(output, "");
  EXPECT_EQ(error, "");

  for (int announced : {0, -1}) {
    output = "old";
    EXPECT_FALSE(ZipUncompress("eJwDAAAAAAE=", announced, output, error));
    EXPECT_EQ(output, "");
    EXPECT_EQ(error, "压缩报文不能为空/原文长度不正确");
  }
  output = "old";
  EXPECT_FALSE(ZipUncompress("", 10, output, error));
  EXPECT_EQ(output, "");
}

TEST(ZipUncompress, AnnouncedLengthBoundsTheOutputBuffer) {
  std::string content(100, 'x');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  std::string packed = Compressed(content);
  for (int announced : {99, 100, 1000}) {
    std::string output, error;
    EXPECT_TRUE(ZipUncompress(packed, announced, output, error)) << announced;
    EXPECT_EQ(output, content) << announced;
  }
  for (int announced : {98, 50, 1}) {
    std::string output = "old", error;
    EXPECT_FALSE(ZipUncompress(packed, announced, output, error)) << announced;
    EXPECT_EQ(error, kBufError);
    EXPECT_EQ(output, "old");
  }
}

// An answer of a few bytes announcing 2 GiB must not make the agent claim 2 GiB: the buffer
// stays within what the stream can inflate to, and the results are those of the full buffer.
TEST(ZipUncompress, AnnouncedLengthBeyondWhatTheStreamCanHoldClaimsNoMoreMemory) {
  struct Case {
    size_t decoded;
    int announced;
    size_t size;
  } cases[] = {
      {8, INT32_MAX, 8 * 1032 + 1},
      {8, 100, 101},
      {0, 5, 1},
      {2, 2064, 2065},
      {2, 2063, 2064},
      {2, 2065, 2065},
      {SIZE_MAX / 2, INT32_MAX, size_t{INT32_MAX} + 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UncompressBufferSize(c.decoded, c.announced), c.size)
        << c.decoded << " " << c.announced;
  }

  // zlib's own output near the format's limit of 1032:1 still fits whole.
  const std::string content(4000000, 'a');
  std::string output, error;
  ASSERT_TRUE(ZipUncompress(Compressed(content), INT32_MAX, output, error)) << error;
  EXPECT_EQ(output, content);
  ASSERT_TRUE(ZipUncompress("eJwDAAAAAAE=", INT32_MAX, output, error)) << error;
  EXPECT_EQ(output, "");
}

TEST(ZipUncompress, ReportsZlibErrors) {
  std::string output, error;
  EXPECT_FALSE(ZipUncompress("QUJDREVGR0hJSg==", 100, output, error));  // "ABCDEFGHIJ"
  EXPECT_EQ(error, "解压缩错误代码:-3, Z_DATA_ERROR, 输入数据有损坏");

  // Malformed Base64 in the middle cuts the stream short.
  std::string packed = Compressed(std::string(5000, 'q') + "tail");
  packed.insert(8, "\n");
  error.clear();
  EXPECT_FALSE(ZipUncompress(packed, 10000, output, error));
  EXPECT_EQ(error, "解压缩错误代码:-3, Z_DATA_ERROR, 输入数据有损坏");
}

TEST(ZipUncompress, OutputEndsAtTheFirstNulByte) {
  std::string content("before\0after", 12);
  std::string output, error;
  ASSERT_TRUE(ZipUncompress(Compressed(content), 12, output, error));
  EXPECT_EQ(output, "before");
}

TEST(Zip, RandomContentRoundTrips) {
  std::mt19937 random(11);
  for (int round = 0; round < 60; ++round) {
    size_t length = random() % (round < 30 ? 64 : 70000);
    std::string content(length, '\0');
    // Compressible and incompressible content, never a NUL byte.
    for (char& c : content)
      c = static_cast<char>(round % 2 ? 1 + random() % 255 : 'a' + random() % 3);
    std::string packed = Compressed(content);

    std::string raw = packed;
    ASSERT_TRUE(Base64Decode(raw, raw.size()));
    uLongf checkLength = static_cast<uLongf>(length + 1);
    std::string check(length + 1, '\0');
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&check[0]), &checkLength,
                         reinterpret_cast<const Bytef*>(raw.data()), raw.size()),
              Z_OK);
    ASSERT_EQ(check.substr(0, checkLength), content);

    std::string output, error;
    ASSERT_TRUE(ZipUncompress(packed, static_cast<int>(length) + 1, output, error)) << error;
    ASSERT_EQ(output, content);
  }
}

}  // namespace

TEST(ZipMessages, MemoryShortageIsToldByEveryTextThatNamesIt) {
  const std::string shortage = kOutOfMemoryText;
  EXPECT_TRUE(IsMemoryShortageText(shortage));
  EXPECT_TRUE(IsMemoryShortageText("压缩:" + shortage));
  EXPECT_TRUE(IsMemoryShortageText("解压缩：" + shortage));
  EXPECT_TRUE(IsMemoryShortageText("压缩错误代码:-4, Z_MEM_ERROR, 没有足够的内存"));
  EXPECT_FALSE(IsMemoryShortageText("无法连接到服务器,请检查网络设置并重新连接!"));
  EXPECT_FALSE(IsMemoryShortageText("压缩错误代码:-5, Z_BUF_ERROR, 输出缓冲区中没有足够的空间"));
}
