// MD5 (RFC 1321) and the file digest text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Md5Context {
  uint32_t state[4];
  uint64_t bitCount;
  unsigned char buffer[64];
};

void Md5Init(Md5Context& context);
void Md5Update(Md5Context& context, const void* data, size_t length);
void Md5Final(Md5Context& context, unsigned char digest[16]);

// Lower-case hexadecimal MD5 of the file's bytes; empty with `error` set on failure.
std::string FileMd5Hex(const std::string& path, std::string& error);
