// The codecs the cloud's content passes through: Base64, SM4 and zlib, on any bytes.
//
// Input: bytes 0-3 are the announced length for the decompression (any int32), the rest is the
// text. Besides the decoders never failing on malformed input, each is compared with a plain
// reading of its format: a straightforward Base64 decoder, and the round trips through the
// encoders.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "codec/base64.h"
#include "codec/sm4.h"
#include "codec/zip.h"
#include "fuzz/fuzz_support.h"

namespace {

int Sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Group by group up to the terminator or the first group it does not accept; "=" ends a group's
// output, and decoding goes on with the next group.
std::string ReferenceBase64Decode(const std::string& text) {
  const std::string cut = text.substr(0, text.find('\0'));
  std::string out;
  for (size_t at = 0; at + 4 <= cut.size(); at += 4) {
    const int a = Sextet(cut[at]), b = Sextet(cut[at + 1]);
    const int c = Sextet(cut[at + 2]), d = Sextet(cut[at + 3]);
    if (a < 0 || b < 0) break;
    if (c < 0) {
      if (cut[at + 2] != '=' || (d < 0 && cut[at + 3] != '=')) break;
      out += static_cast<char>(a << 2 | b >> 4);
      continue;
    }
    if (d < 0) {
      if (cut[at + 3] != '=') break;
      out += static_cast<char>(a << 2 | b >> 4);
      out += static_cast<char>((b & 15) << 4 | c >> 2);
      continue;
    }
    out += static_cast<char>(a << 2 | b >> 4);
    out += static_cast<char>((b & 15) << 4 | c >> 2);
    out += static_cast<char>((c & 3) << 6 | d);
  }
  return out;
}

std::string UpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

// zlib's streaming decompression, allowed announced + 1 bytes of output in all: true when the
// stream ends within them. Memory grows only with the output actually produced.
bool ReferenceUncompress(const std::string& stream, int32_t announced, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  size_t allowance = static_cast<size_t>(announced) + 1;
  unsigned char chunk[16384];
  int code = Z_OK;
  while (code == Z_OK) {
    const size_t room = allowance < sizeof chunk ? allowance : sizeof chunk;
    z.next_out = chunk;
    z.avail_out = static_cast<uInt>(room);
    code = inflate(&z, Z_NO_FLUSH);
    const size_t produced = room - z.avail_out;
    out.append(reinterpret_cast<const char*>(chunk), produced);
    allowance -= produced;
  }
  inflateEnd(&z);
  return code == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int32_t announced = 0;
  std::memcpy(&announced, data, 4);
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::string key = "fuzz-key-16bytes";
  std::string error;

  std::string decoded = text;
  FUZZ_CHECK(Base64Decode(decoded, decoded.size()));
  FUZZ_CHECK(decoded == ReferenceBase64Decode(text));
  const size_t prefix = static_cast<uint32_t>(announced) % (text.size() + 1);
  std::string decodedPrefix = text;
  FUZZ_CHECK(Base64Decode(decodedPrefix, prefix));
  FUZZ_CHECK(decodedPrefix == ReferenceBase64Decode(text.substr(0, prefix)));

  std::vector<unsigned char> buffer(text.size() / 3 * 4 + 8, 0);
  std::memcpy(buffer.data(), text.data(), text.size());
  Base64EncodeInPlace(buffer.data(), text.size());
  size_t encodedLength = 0;
  FUZZ_CHECK(Base64EncodedLength(text.size(), encodedLength));
  const std::string encoded(reinterpret_cast<const char*>(buffer.data()));
  FUZZ_CHECK(encoded.size() == encodedLength);
  FUZZ_CHECK(ReferenceBase64Decode(encoded) == text);

  std::string plain;
  FUZZ_CHECK(Sm4DecryptBase64(text, key, plain, error));
  FUZZ_CHECK(plain.find('\0') == std::string::npos);
  std::string cipher;
  FUZZ_CHECK(Sm4EncryptBase64(text, key, cipher, error));
  FUZZ_CHECK(Sm4DecryptBase64(cipher, key, plain, error));
  FUZZ_CHECK(plain == UpToNul(text));

  std::string uncompressed = "untouched";
  error.clear();
  const bool inflated = ZipUncompress(text, announced, uncompressed, error);
  FUZZ_CHECK(inflated == error.empty());
  if (announced > 0 && !text.empty()) {
    std::string expected;
    FUZZ_CHECK(inflated == ReferenceUncompress(ReferenceBase64Decode(text), announced, expected));
    if (inflated) FUZZ_CHECK(uncompressed == UpToNul(expected));
  } else {
    FUZZ_CHECK(!inflated);
  }
  std::string compressed;
  FUZZ_CHECK(ZipCompress(text, compressed, error));
  FUZZ_CHECK(ZipUncompress(compressed, static_cast<int>(text.size()) + 1, uncompressed, error));
  FUZZ_CHECK(uncompressed == UpToNul(text));
  if (text.size() >= 2) {
    // One byte short of the content still fits the buffer of announced length + 1; two do not.
    FUZZ_CHECK(ZipUncompress(compressed, static_cast<int>(text.size()) - 1, uncompressed, error));
    FUZZ_CHECK(!ZipUncompress(compressed, static_cast<int>(text.size()) - 2, uncompressed, error));
  }
  return 0;
}
