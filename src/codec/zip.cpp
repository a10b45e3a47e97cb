#include "codec/zip.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "codec/base64.h"
#include "codec/messages.h"
#include "codec/text.h"

namespace {

constexpr char kCompressPrefix[] = "压缩:";
constexpr char kUncompressPrefix[] = "解压缩：";
constexpr char kCompressCodePrefix[] = "压缩错误代码:";
constexpr char kUncompressCodePrefix[] = "解压缩错误代码:";
constexpr char kEmptyInputText[] = "压缩报文不能为空/原文长度不正确";

constexpr uLong kMaxZlibLength = std::numeric_limits<uLong>::max();
// The most a deflate stream can inflate to per byte: a 258-byte copy coded in two bits.
constexpr size_t kMaxInflateRatio = 1032;

bool IsZlibSuccess(int code) { return code == Z_OK || code == Z_STREAM_END || code == Z_NEED_DICT; }

std::string ZlibErrorText(const char* prefix, int code) {
  const char* suffix = nullptr;
  switch (code) {
    case Z_ERRNO:
      suffix = ", Z_ERRNO";
      break;
    case Z_STREAM_ERROR:
      suffix = ", Z_STREAM_ERROR, 压缩级别level无效/文件没有为写操作打开";
      break;
    case Z_DATA_ERROR:
      suffix = ", Z_DATA_ERROR, 输入数据有损坏";
      break;
    case Z_MEM_ERROR:
      suffix = ", Z_MEM_ERROR, 没有足够的内存";
      break;
    case Z_BUF_ERROR:
      suffix = ", Z_BUF_ERROR, 输出缓冲区中没有足够的空间";
      break;
    case Z_VERSION_ERROR:
      suffix = ", Z_VERSION_ERROR, 压缩库版本错误";
      break;
    default:
      return std::string(prefix) + "未知";
  }
  return std::string(prefix) + IntToText(code) + suffix;
}

unsigned char* AllocateZeroed(size_t size) {
  return static_cast<unsigned char*>(std::calloc(size, 1));
}

}  // namespace

bool ZipCompress(const std::string& input, std::string& output, std::string& error) {
  const std::string outOfMemory = std::string(kCompressPrefix) + kOutOfMemoryText;
  // compressBound itself overflows near the top of uLong; such inputs cannot be held anyway.
  if (input.size() >= kMaxZlibLength / 2) {
    error = outOfMemory;
    return false;
  }
  uLong bound = compressBound(static_cast<uLong>(input.size() + 1));
  unsigned char* compressed = AllocateZeroed(bound < 2 ? 1 : bound);
  if (compressed == nullptr) {
    error = outOfMemory;
    return false;
  }
  uLongf compressedLength = bound;
  int code = compress(compressed, &compressedLength, reinterpret_cast<const Bytef*>(input.data()),
                      static_cast<uLong>(input.size()));
  if (!IsZlibSuccess(code)) {
    std::free(compressed);
    error = ZlibErrorText(kCompressCodePrefix, code);
    return false;
  }
  // The stream is copied once, into the string that holds its Base64 text, and encoded there.
  size_t textLength = 0;
  if (!Base64EncodedLength(compressedLength, textLength)) {
    std::free(compressed);
    error = outOfMemory;
    return false;
  }
  try {
    output.assign(textLength, '\0');
  } catch (const std::exception&) {  // no memory, or longer than a string may be (32 bits)
    std::free(compressed);
    error = outOfMemory;
    return false;
  }
  unsigned char* text = reinterpret_cast<unsigned char*>(&output[0]);
  std::memcpy(text, compressed, compressedLength);
  std::free(compressed);
  Base64EncodeInPlace(text, compressedLength);  // its terminator lands on the string's own
  return true;
}

size_t UncompressBufferSize(size_t decodedLength, int announcedLength) {
  // The announced length is a positive int, so length + 1 fits size_t and uLong everywhere, and
  // so does the product below whenever it is the smaller size.
  const size_t announced = static_cast<size_t>(announcedLength);
  if (decodedLength > announced / kMaxInflateRatio) return announced + 1;
  return decodedLength * kMaxInflateRatio + 1;
}

bool ZipUncompress(const std::string& input, int announcedLength, std::string& output,
                   std::string& error) {
  if (input.empty() || announcedLength <= 0) {
    output.clear();
    error = kEmptyInputText;
    return false;
  }
  const std::string outOfMemory = std::string(kUncompressPrefix) + kOutOfMemoryText;
  unsigned char* decoded = nullptr;
  if (input.size() < SIZE_MAX) decoded = AllocateZeroed(input.size() + 1);
  if (decoded == nullptr) {
    error = outOfMemory;
    return false;
  }
  std::memcpy(decoded, input.c_str(), input.size() + 1);
  size_t decodedLength = 0;
  Base64DecodeInPlace(decoded, decodedLength);

  size_t capacity = UncompressBufferSize(decodedLength, announcedLength);
  unsigned char* plain = AllocateZeroed(capacity);
  if (plain == nullptr || decodedLength > kMaxZlibLength) {
    std::free(plain);
    std::free(decoded);
    error = outOfMemory;
    return false;
  }
  uLongf plainLength = static_cast<uLongf>(capacity);
  int code = uncompress(plain, &plainLength, decoded, static_cast<uLong>(decodedLength));
  std::free(decoded);
  if (!IsZlibSuccess(code)) {
    std::free(plain);
    error = ZlibErrorText(kUncompressCodePrefix, code);
    return false;
  }
  // Up to the first NUL, but never past the bytes zlib wrote: content of exactly
  // length + 1 bytes fills the buffer with no terminator behind it.
  const void* nul = std::memchr(plain, '\0', plainLength);
  size_t textLength = nul != nullptr ? static_cast<const unsigned char*>(nul) - plain : plainLength;
  output.assign(reinterpret_cast<const char*>(plain), textLength);
  std::free(plain);
  return true;
}
