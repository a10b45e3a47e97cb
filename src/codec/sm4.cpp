#include "codec/sm4.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "codec/base64.h"
#include "codec/messages.h"

namespace {

constexpr unsigned char kSbox[256] = {
    0xd6, 0x90, 0xe9, 0xfe, 0xcc, 0xe1, 0x3d, 0xb7, 0x16, 0xb6, 0x14, 0xc2, 0x28, 0xfb, 0x2c, 0x05,
    0x2b, 0x67, 0x9a, 0x76, 0x2a, 0xbe, 0x04, 0xc3, 0xaa, 0x44, 0x13, 0x26, 0x49, 0x86, 0x06, 0x99,
    0x9c, 0x42, 0x50, 0xf4, 0x91, 0xef, 0x98, 0x7a, 0x33, 0x54, 0x0b, 0x43, 0xed, 0xcf, 0xac, 0x62,
    0xe4, 0xb3, 0x1c, 0xa9, 0xc9, 0x08, 0xe8, 0x95, 0x80, 0xdf, 0x94, 0xfa, 0x75, 0x8f, 0x3f, 0xa6,
    0x47, 0x07, 0xa7, 0xfc, 0xf3, 0x73, 0x17, 0xba, 0x83, 0x59, 0x3c, 0x19, 0xe6, 0x85, 0x4f, 0xa8,
    0x68, 0x6b, 0x81, 0xb2, 0x71, 0x64, 0xda, 0x8b, 0xf8, 0xeb, 0x0f, 0x4b, 0x70, 0x56, 0x9d, 0x35,
    0x1e, 0x24, 0x0e, 0x5e, 0x63, 0x58, 0xd1, 0xa2, 0x25, 0x22, 0x7c, 0x3b, 0x01, 0x21, 0x78, 0x87,
    0xd4, 0x00, 0x46, 0x57, 0x9f, 0xd3, 0x27, 0x52, 0x4c, 0x36, 0x02, 0xe7, 0xa0, 0xc4, 0xc8, 0x9e,
    0xea, 0xbf, 0x8a, 0xd2, 0x40, 0xc7, 0x38, 0xb5, 0xa3, 0xf7, 0xf2, 0xce, 0xf9, 0x61, 0x15, 0xa1,
    0xe0, 0xae, 0x5d, 0xa4, 0x9b, 0x34, 0x1a, 0x55, 0xad, 0x93, 0x32, 0x30, 0xf5, 0x8c, 0xb1, 0xe3,
    0x1d, 0xf6, 0xe2, 0x2e, 0x82, 0x66, 0xca, 0x60, 0xc0, 0x29, 0x23, 0xab, 0x0d, 0x53, 0x4e, 0x6f,
    0xd5, 0xdb, 0x37, 0x45, 0xde, 0xfd, 0x8e, 0x2f, 0x03, 0xff, 0x6a, 0x72, 0x6d, 0x6c, 0x5b, 0x51,
    0x8d, 0x1b, 0xaf, 0x92, 0xbb, 0xdd, 0xbc, 0x7f, 0x11, 0xd9, 0x5c, 0x41, 0x1f, 0x10, 0x5a, 0xd8,
    0x0a, 0xc1, 0x31, 0x88, 0xa5, 0xcd, 0x7b, 0xbd, 0x2d, 0x74, 0xd0, 0x12, 0xb8, 0xe5, 0xb4, 0xb0,
    0x89, 0x69, 0x97, 0x4a, 0x0c, 0x96, 0x77, 0x7e, 0x65, 0xb9, 0xf1, 0x09, 0xc5, 0x6e, 0xc6, 0x84,
    0x18, 0xf0, 0x7d, 0xec, 0x3a, 0xdc, 0x4d, 0x20, 0x79, 0xee, 0x5f, 0x3e, 0xd7, 0xcb, 0x39, 0x48,
};

constexpr uint32_t kFk[4] = {0xa3b1bac6, 0x56aa3350, 0x677d9197, 0xb27022dc};

constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Round function tables: T_i[b] = L(S(b) placed in byte i), so one round costs four lookups.
struct RoundTables {
  uint32_t t[4][256];
};

constexpr RoundTables MakeRoundTables() {
  RoundTables tables{};
  for (int b = 0; b < 256; ++b) {
    uint32_t s = kSbox[b];
    for (int i = 0; i < 4; ++i) {
      uint32_t x = s << (24 - 8 * i);
      tables.t[i][b] = x ^ Rotl(x, 2) ^ Rotl(x, 10) ^ Rotl(x, 18) ^ Rotl(x, 24);
    }
  }
  return tables;
}

constexpr RoundTables kRound = MakeRoundTables();

inline uint32_t RoundT(uint32_t x) {
  return kRound.t[0][x >> 24] ^ kRound.t[1][(x >> 16) & 0xff] ^ kRound.t[2][(x >> 8) & 0xff] ^
         kRound.t[3][x & 0xff];
}

// Key expansion uses L'(B) = B ^ (B <<< 13) ^ (B <<< 23).
uint32_t KeyT(uint32_t x) {
  uint32_t b = static_cast<uint32_t>(kSbox[x >> 24]) << 24 |
               static_cast<uint32_t>(kSbox[(x >> 16) & 0xff]) << 16 |
               static_cast<uint32_t>(kSbox[(x >> 8) & 0xff]) << 8 | kSbox[x & 0xff];
  return b ^ Rotl(b, 13) ^ Rotl(b, 23);
}

inline uint32_t LoadBigEndian(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

inline void StoreBigEndian(uint32_t v, unsigned char* p) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Rounds of independent blocks interleaved: one block's rounds form a single dependency chain,
// so several blocks side by side keep the processor's load units busy.
template <size_t kLanes>
inline void CryptLanes(const uint32_t* rk, const unsigned char* in, unsigned char* out) {
  uint32_t x0[kLanes], x1[kLanes], x2[kLanes], x3[kLanes];
  for (size_t l = 0; l < kLanes; ++l) {
    x0[l] = LoadBigEndian(in + 16 * l);
    x1[l] = LoadBigEndian(in + 16 * l + 4);
    x2[l] = LoadBigEndian(in + 16 * l + 8);
    x3[l] = LoadBigEndian(in + 16 * l + 12);
  }
  for (int r = 0; r < 32; r += 4) {
    for (size_t l = 0; l < kLanes; ++l) x0[l] ^= RoundT(x1[l] ^ x2[l] ^ x3[l] ^ rk[r]);
    for (size_t l = 0; l < kLanes; ++l) x1[l] ^= RoundT(x2[l] ^ x3[l] ^ x0[l] ^ rk[r + 1]);
    for (size_t l = 0; l < kLanes; ++l) x2[l] ^= RoundT(x3[l] ^ x0[l] ^ x1[l] ^ rk[r + 2]);
    for (size_t l = 0; l < kLanes; ++l) x3[l] ^= RoundT(x0[l] ^ x1[l] ^ x2[l] ^ rk[r + 3]);
  }
  // The output is the last four words in reverse order.
  for (size_t l = 0; l < kLanes; ++l) {
    StoreBigEndian(x3[l], out + 16 * l);
    StoreBigEndian(x2[l], out + 16 * l + 4);
    StoreBigEndian(x1[l], out + 16 * l + 8);
    StoreBigEndian(x0[l], out + 16 * l + 12);
  }
}

// First 16 bytes of the key text; a shorter text is filled with zero bytes rather than read past.
void KeyBytes(const std::string& key, unsigned char bytes[16]) {
  std::memset(bytes, 0, 16);
  std::memcpy(bytes, key.data(), key.size() < 16 ? key.size() : 16);
}

}  // namespace

void Sm4ExpandKey(const unsigned char key[16], Sm4RoundKeys& keys) {
  uint32_t k[4];
  for (int i = 0; i < 4; ++i) k[i] = LoadBigEndian(key + 4 * i) ^ kFk[i];
  for (int i = 0; i < 32; ++i) {
    // CK_i: byte j is (4i + j) * 7 mod 256.
    uint32_t ck = 0;
    for (int j = 0; j < 4; ++j) ck = ck << 8 | (((4 * i + j) * 7) & 0xff);
    uint32_t next = k[i % 4] ^ KeyT(k[(i + 1) % 4] ^ k[(i + 2) % 4] ^ k[(i + 3) % 4] ^ ck);
    k[i % 4] = next;
    keys.rk[i] = next;
  }
}

void Sm4ReverseKeys(Sm4RoundKeys& keys) {
  for (int i = 0; i < 16; ++i) {
    uint32_t t = keys.rk[i];
    keys.rk[i] = keys.rk[31 - i];
    keys.rk[31 - i] = t;
  }
}

void Sm4CryptBlocks(const Sm4RoundKeys& keys, const unsigned char* in, unsigned char* out,
                    size_t blocks) {
  constexpr size_t kLanes = 4;
  for (; blocks >= kLanes; blocks -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
    CryptLanes<kLanes>(keys.rk, in, out);
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) CryptLanes<1>(keys.rk, in, out);
}

bool Sm4EncryptBase64(const std::string& plaintext, const std::string& key, std::string& output,
                      std::string& error) {
  const size_t length = plaintext.size();
  const size_t fullBlocks = length / 16;
  const size_t rest = length % 16;
  const size_t cipherLength = fullBlocks * 16 + (rest != 0 ? 16 : 0);
  // Encrypted straight into the string that ends up holding the Base64 text, then encoded in
  // place: one buffer of the result's size, no copy.
  size_t textLength = 0;
  if (cipherLength < length || !Base64EncodedLength(cipherLength, textLength)) {
    error = kOutOfMemoryText;
    return false;
  }
  try {
    output.assign(textLength, '\0');
  } catch (const std::exception&) {  // no memory, or longer than a string may be (32 bits)
    error = kOutOfMemoryText;
    return false;
  }
  unsigned char* buffer = reinterpret_cast<unsigned char*>(&output[0]);
  unsigned char keyBytes[16];
  KeyBytes(key, keyBytes);
  Sm4RoundKeys keys;
  Sm4ExpandKey(keyBytes, keys);

  const unsigned char* in = reinterpret_cast<const unsigned char*>(plaintext.data());
  Sm4CryptBlocks(keys, in, buffer, fullBlocks);
  if (rest != 0) {
    unsigned char last[16] = {};
    std::memcpy(last, in + fullBlocks * 16, rest);
    Sm4CryptBlocks(keys, last, buffer + fullBlocks * 16, 1);
  }
  Base64EncodeInPlace(buffer, cipherLength);  // its terminator lands on the string's own
  return true;
}

bool Sm4DecryptBase64(const std::string& cipherText, const std::string& key, std::string& output,
                      std::string& error) {
  size_t length = cipherText.size();
  unsigned char* buffer = nullptr;
  if (length <= (SIZE_MAX - 128) / 3) {
    buffer = static_cast<unsigned char*>(std::calloc(length * 3 / 4 + 128, 1));
  }
  if (buffer == nullptr) {
    error = kOutOfMemoryText;
    return false;
  }
  unsigned char keyBytes[16];
  KeyBytes(key, keyBytes);
  Sm4RoundKeys keys;
  Sm4ExpandKey(keyBytes, keys);
  Sm4ReverseKeys(keys);

  // Decoded straight from the caller's text into the work buffer: at most 3 bytes per 4
  // characters, so it fits, and the caller's text stays untouched.
  size_t decoded =
      Base64DecodeText(reinterpret_cast<const unsigned char*>(cipherText.c_str()), buffer);
  if (decoded == 0) {
    std::fputs("base64解码出错\n", stdout);
    std::fflush(stdout);
  }
  // A trailing partial block is malformed cipher text; it is dropped rather than decrypted
  // together with bytes that were never decoded.
  size_t blocks = decoded / 16;
  Sm4CryptBlocks(keys, buffer, buffer, blocks);
  size_t plainLength = blocks * 16;
  const void* nul = std::memchr(buffer, '\0', plainLength);
  if (nul != nullptr) plainLength = static_cast<const unsigned char*>(nul) - buffer;
  output.assign(reinterpret_cast<const char*>(buffer), plainLength);
  std::free(buffer);
  return true;
}
