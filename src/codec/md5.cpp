/*
 * Computes MD5 piece by piece and uses it for the hexadecimal digest of a file. Md5Init must come
 * first; Md5Update hashes whole 64-byte blocks through Transform and keeps the remainder in the
 * context; Md5Final feeds the padding through Md5Update as well, so the context needs a new
 * Md5Init before it can take another message. `bitCount` serves both as the message length and,
 * modulo 64 bytes, as the fill level of `buffer`, so the two cannot drift apart.
 */
#include "codec/md5.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// `n` must be 1 to 31, since a shift by 32 is undefined; the steps use 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Built from single bytes, so neither alignment nor the host's byte order matters: 01 02 03 04
// gives 0x04030201.
inline uint32_t LoadLittleEndian(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The four auxiliary functions of RFC 1321 in forms with fewer operations on the critical path:
// F and G select bits, so "d ^ (b & (c ^ d))" and "(b & d) + (c & ~d)" give the same values.
#define MD5_STEP_F(a, b, c, d, x, s, t)         \
  a += ((d) ^ ((b) & ((c) ^ (d)))) + (x) + (t); \
  a = Rotl(a, s) + (b)
// The two halves of G never have a bit in common, so adding them one after the other equals OR-ing
// them. Like the other steps this expands to several statements and must not be the body of an
// unbraced `if` or loop.
#define MD5_STEP_G(a, b, c, d, x, s, t) \
  a += (x) + (t) + ((c) & ~(d));        \
  a += (b) & (d);                       \
  a = Rotl(a, s) + (b)
#define MD5_STEP_H(a, b, c, d, x, s, t) \
  a += ((b) ^ (c) ^ (d)) + (x) + (t);   \
  a = Rotl(a, s) + (b)
#define MD5_STEP_I(a, b, c, d, x, s, t)  \
  a += ((c) ^ ((b) | ~(d))) + (x) + (t); \
  a = Rotl(a, s) + (b)

// Mixes exactly 64 bytes at `block` into `state`.
void Transform(uint32_t state[4], const unsigned char* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  // The arguments rotate by one place per step, so the word just written is the next step's `b`;
  // after four steps the names are back in their first order.
  MD5_STEP_F(a, b, c, d, x[0], 7, 0xd76aa478);
  MD5_STEP_F(d, a, b, c, x[1], 12, 0xe8c7b756);
  MD5_STEP_F(c, d, a, b, x[2], 17, 0x242070db);
  MD5_STEP_F(b, c, d, a, x[3], 22, 0xc1bdceee);
  MD5_STEP_F(a, b, c, d, x[4], 7, 0xf57c0faf);
  MD5_STEP_F(d, a, b, c, x[5], 12, 0x4787c62a);
  MD5_STEP_F(c, d, a, b, x[6], 17, 0xa8304613);
  MD5_STEP_F(b, c, d, a, x[7], 22, 0xfd469501);
  MD5_STEP_F(a, b, c, d, x[8], 7, 0x698098d8);
  MD5_STEP_F(d, a, b, c, x[9], 12, 0x8b44f7af);
  MD5_STEP_F(c, d, a, b, x[10], 17, 0xffff5bb1);
  MD5_STEP_F(b, c, d, a, x[11], 22, 0x895cd7be);
  MD5_STEP_F(a, b, c, d, x[12], 7, 0x6b901122);
  MD5_STEP_F(d, a, b, c, x[13], 12, 0xfd987193);
  MD5_STEP_F(c, d, a, b, x[14], 17, 0xa679438e);
  MD5_STEP_F(b, c, d, a, x[15], 22, 0x49b40821);

  // From here the message words are taken as (1 + 5k) mod 16: 1, 6, 11, 0 and so on.
  MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562);
  MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340);
  MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51);
  MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105d);
  MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453);
  MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681);
  MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6);
  MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6);
  MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87);
  MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14ed);
  MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905);
  MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8);
  MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9);
  MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // Word order (5 + 3k) mod 16.
  MD5_STEP_H(a, b, c, d, x[5], 4, 0xfffa3942);
  MD5_STEP_H(d, a, b, c, x[8], 11, 0x8771f681);
  MD5_STEP_H(c, d, a, b, x[11], 16, 0x6d9d6122);
  MD5_STEP_H(b, c, d, a, x[14], 23, 0xfde5380c);
  MD5_STEP_H(a, b, c, d, x[1], 4, 0xa4beea44);
  MD5_STEP_H(d, a, b, c, x[4], 11, 0x4bdecfa9);
  MD5_STEP_H(c, d, a, b, x[7], 16, 0xf6bb4b60);
  MD5_STEP_H(b, c, d, a, x[10], 23, 0xbebfbc70);
  MD5_STEP_H(a, b, c, d, x[13], 4, 0x289b7ec6);
  MD5_STEP_H(d, a, b, c, x[0], 11, 0xeaa127fa);
  MD5_STEP_H(c, d, a, b, x[3], 16, 0xd4ef3085);
  MD5_STEP_H(b, c, d, a, x[6], 23, 0x04881d05);
  MD5_STEP_H(a, b, c, d, x[9], 4, 0xd9d4d039);
  MD5_STEP_H(d, a, b, c, x[12], 11, 0xe6db99e5);
  MD5_STEP_H(c, d, a, b, x[15], 16, 0x1fa27cf8);
  MD5_STEP_H(b, c, d, a, x[2], 23, 0xc4ac5665);

  // Word order 7k mod 16.
  MD5_STEP_I(a, b, c, d, x[0], 6, 0xf4292244);
  MD5_STEP_I(d, a, b, c, x[7], 10, 0x432aff97);
  MD5_STEP_I(c, d, a, b, x[14], 15, 0xab9423a7);
  MD5_STEP_I(b, c, d, a, x[5], 21, 0xfc93a039);
  MD5_STEP_I(a, b, c, d, x[12], 6, 0x655b59c3);
  MD5_STEP_I(d, a, b, c, x[3], 10, 0x8f0ccc92);
  MD5_STEP_I(c, d, a, b, x[10], 15, 0xffeff47d);
  MD5_STEP_I(b, c, d, a, x[1], 21, 0x85845dd1);
  MD5_STEP_I(a, b, c, d, x[8], 6, 0x6fa87e4f);
  MD5_STEP_I(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  MD5_STEP_I(c, d, a, b, x[6], 15, 0xa3014314);
  MD5_STEP_I(b, c, d, a, x[13], 21, 0x4e0811a1);
  MD5_STEP_I(a, b, c, d, x[4], 6, 0xf7537e82);
  MD5_STEP_I(d, a, b, c, x[11], 10, 0xbd3af235);
  MD5_STEP_I(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  MD5_STEP_I(b, c, d, a, x[9], 21, 0xeb86d391);

  // Adding to the old state instead of replacing it chains this block to the ones before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MD5_STEP_F
#undef MD5_STEP_G
#undef MD5_STEP_H
#undef MD5_STEP_I

}  // namespace

void Md5Init(Md5Context& context) {
  context.state[0] = 0x67452301;
  context.state[1] = 0xefcdab89;
  context.state[2] = 0x98badcfe;
  context.state[3] = 0x10325476;
  // `buffer` can stay unset: a count of zero means none of its bytes are pending.
  context.bitCount = 0;
}

void Md5Update(Md5Context& context, const void* data, size_t length) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  // Pending bytes, 0 to 63, read before the count grows: 800 bits are 100 bytes, of which 36 wait
  // in `buffer`.
  size_t used = static_cast<size_t>(context.bitCount >> 3) & 63;
  context.bitCount += static_cast<uint64_t>(length) << 3;
  if (used != 0) {
    size_t room = 64 - used;
    // A length equal to `room` goes on to Transform, so a full block never stays pending.
    if (length < room) {
      std::memcpy(context.buffer + used, in, length);
      return;
    }
    std::memcpy(context.buffer + used, in, room);
    Transform(context.state, context.buffer);
    in += room;
    length -= room;
  }
  for (; length >= 64; in += 64, length -= 64) Transform(context.state, in);
  // No bytes are pending at this point, so the remainder starts at offset 0.
  if (length != 0) std::memcpy(context.buffer, in, length);
}

void Md5Final(Md5Context& context, unsigned char digest[16]) {
  // Saved first, because the padding calls below raise `bitCount` themselves.
  uint64_t bits = context.bitCount;
  unsigned char tail[72] = {0x80};
  size_t used = static_cast<size_t>(bits >> 3) & 63;
  // Padding of 1 to 64 bytes leaves exactly 8 for the length: 55 pending bytes take 1 and fill one
  // block, 56 take 64 and need a second.
  size_t padding = used < 56 ? 56 - used : 120 - used;
  unsigned char length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (8 * i));
  Md5Update(context, tail, padding);
  // These 8 bytes complete the last block, so Transform has run on everything before the state is
  // read.
  Md5Update(context, length, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      digest[4 * i + j] = static_cast<unsigned char>(context.state[i] >> (8 * j));
    }
  }
}

// `error` is written only on failure; success leaves the caller's text as it was.
std::string FileMd5Hex(const std::string& path, std::string& error) {
  // Binary mode, so that no newline translation alters the hashed bytes.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "fopen failed:" + path;
    return std::string();
  }
  Md5Context context;
  Md5Init(context);
  unsigned char chunk[1024];
  for (;;) {
    size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    Md5Update(context, chunk, got);
  }
  unsigned char digest[16];
  Md5Final(context, digest);
  char* text = static_cast<char*>(std::malloc(33));
  if (text == nullptr) {
    error = "x md5 malloc failed.";
    std::fclose(file);
    return std::string();
  }
  // Size 3 is two digits and a NUL that the next pair overwrites; the last NUL falls on text[32],
  // the 33rd byte.
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  std::fclose(file);
  std::string hex(text, 32);
  std::free(text);
  return hex;
}
