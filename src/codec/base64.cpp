#include "codec/base64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "diag/aprintf.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value: half the lookups of a per-character table.
struct PairTable {
  char pair[4096][2];
};

constexpr PairTable MakePairTable() {
  PairTable table{};
  for (int v = 0; v < 4096; ++v) {
    table.pair[v][0] = kAlphabet[v >> 6];
    table.pair[v][1] = kAlphabet[v & 63];
  }
  return table;
}

constexpr PairTable kPairs = MakePairTable();

// Decoding tables with each character's six bits already in place within the 24-bit group;
// anything outside the alphabet (including "=" and the terminator) sets kRejected.
constexpr uint32_t kRejected = 0x01000000;

struct DecodeTables {
  uint32_t at[4][256];
};

constexpr DecodeTables MakeDecodeTables() {
  DecodeTables tables{};
  for (int position = 0; position < 4; ++position) {
    for (int c = 0; c < 256; ++c) tables.at[position][c] = kRejected;
    for (int v = 0; v < 64; ++v) {
      tables.at[position][static_cast<unsigned char>(kAlphabet[v])] = static_cast<uint32_t>(v)
                                                                      << (18 - 6 * position);
    }
  }
  return tables;
}

constexpr DecodeTables kDecode = MakeDecodeTables();

// Twelve bits for every pair of characters, indexed by the pair as it lies in memory: half the
// lookups of the per-character tables. Built once on first use (128 KiB; the pairs of alphabet
// characters, the only ones met in bulk, occupy a small part of it).
constexpr uint16_t kPairRejected = 0x8000;

struct PairDecodeTable {
  PairDecodeTable() {
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        uint32_t a = kDecode.at[2][first], b = kDecode.at[3][second];
        unsigned char pair[2] = {static_cast<unsigned char>(first),
                                 static_cast<unsigned char>(second)};
        uint16_t index;
        std::memcpy(&index, pair, 2);
        values[index] = ((a | b) & kRejected) != 0 ? kPairRejected : static_cast<uint16_t>(a | b);
      }
    }
  }
  uint16_t values[65536];
};

const uint16_t* PairValues() {
  static const PairDecodeTable table;
  return table.values;
}

inline uint16_t LoadPair(const unsigned char* p) {
  uint16_t pair;
  std::memcpy(&pair, p, 2);
  return pair;
}

inline void EncodeGroup(uint32_t group, unsigned char* out) {
  std::memcpy(out, kPairs.pair[group >> 12], 2);
  std::memcpy(out + 2, kPairs.pair[group & 0xfff], 2);
}

}  // namespace

bool Base64EncodedLength(size_t n, size_t& length) {
  size_t groups = n / 3 + (n % 3 != 0 ? 1 : 0);
  if (groups > SIZE_MAX / 4) return false;
  length = groups * 4;
  return true;
}

void Base64EncodeInPlace(unsigned char* buffer, size_t n) {
  size_t full = n / 3;
  size_t rest = n % 3;
  size_t end = full * 4 + (rest != 0 ? 4 : 0);
  buffer[end] = '\0';
  // Backwards: every output group lies at or behind the input group it comes from, so each
  // group is read before anything overwrites it.
  if (rest != 0) {
    const unsigned char* in = buffer + full * 3;
    uint32_t group = static_cast<uint32_t>(in[0]) << 16;
    if (rest == 2) group |= static_cast<uint32_t>(in[1]) << 8;
    unsigned char* out = buffer + full * 4;
    EncodeGroup(group, out);
    out[3] = '=';
    if (rest == 1) out[2] = '=';
  }
  for (size_t i = full; i-- > 0;) {
    const unsigned char* in = buffer + i * 3;
    uint32_t group = static_cast<uint32_t>(in[0]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[2];
    EncodeGroup(group, buffer + i * 4);
  }
}

size_t Base64DecodeText(const unsigned char* text, unsigned char* out) {
  const uint16_t* pairs = PairValues();
  size_t count = 0;
  const unsigned char* in = text;
  for (;;) {
    // Whole groups before the terminator may be read without looking at each character first;
    // the terminator is searched a piece at a time so the text is read while it is in cache.
    size_t known = strnlen(reinterpret_cast<const char*>(in), 4096) / 4;
    for (; known > 0; --known, in += 4) {
      uint32_t high = pairs[LoadPair(in)];
      uint32_t low = pairs[LoadPair(in + 2)];
      if (((high | low) & kPairRejected) != 0) break;
      uint32_t group = high << 12 | low;
      out[count] = static_cast<unsigned char>(group >> 16);
      out[count + 1] = static_cast<unsigned char>(group >> 8);
      out[count + 2] = static_cast<unsigned char>(group);
      count += 3;
    }
    // The group the fast path stopped at. Each character is read only after the one before it
    // was accepted: a terminator means the text ends and nothing behind it may be touched.
    uint32_t group = kDecode.at[0][in[0]];
    if ((group & kRejected) != 0) {
      if (in[0] == '\0') out[count] = '\0';
      return count;
    }
    group |= kDecode.at[1][in[1]];
    if ((group & kRejected) != 0) return count;
    uint32_t third = kDecode.at[2][in[2]];
    if ((third & kRejected) != 0) {
      if (in[2] != '=') return count;
      if ((kDecode.at[3][in[3]] & kRejected) != 0 && in[3] != '=') return count;
      out[count++] = static_cast<unsigned char>(group >> 16);
      in += 4;
      continue;
    }
    group |= third;
    uint32_t fourth = kDecode.at[3][in[3]];
    if ((fourth & kRejected) != 0) {
      if (in[3] != '=') return count;
      out[count++] = static_cast<unsigned char>(group >> 16);
      out[count++] = static_cast<unsigned char>(group >> 8);
      in += 4;
      continue;
    }
    group |= fourth;
    out[count] = static_cast<unsigned char>(group >> 16);
    out[count + 1] = static_cast<unsigned char>(group >> 8);
    out[count + 2] = static_cast<unsigned char>(group);
    count += 3;
    in += 4;
  }
}

void Base64DecodeInPlace(unsigned char* buffer, size_t& count) {
  // Group i is written to 3i..3i+2, before the characters 4i+4.. that are still to be read.
  count = Base64DecodeText(buffer, buffer);
}

bool Base64Decode(std::string& text, size_t length) {
  unsigned char* buffer = nullptr;
  if (length < SIZE_MAX) buffer = static_cast<unsigned char*>(std::calloc(length + 1, 1));
  if (buffer == nullptr) {
    aprintf1("BD-内存失败");
    aprintf1("\n");
    return false;
  }
  std::memcpy(buffer, text.data(), length < text.size() ? length : text.size());
  size_t count = 0;
  Base64DecodeInPlace(buffer, count);
  text.assign(reinterpret_cast<const char*>(buffer), count);
  std::free(buffer);
  return true;
}
