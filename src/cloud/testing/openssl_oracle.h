// Independent reference implementations for the packet tests, built on OpenSSL and zlib.
#pragma once

#include <string>

std::string OpenSslBase64Encode(const std::string& bytes);
// Decodes a Base64 text with "=" fill; the fill bytes are not part of the result.
std::string OpenSslBase64Decode(const std::string& text);
std::string OpenSslMd5Hex(const std::string& bytes);

// SM4-ECB without padding; `plain` is zero-filled to a multiple of 16 first. Key: first 16 bytes.
std::string OpenSslSm4EncryptBase64(const std::string& plain, const std::string& key);
// Base64-decodes and decrypts, returning every decrypted byte (zero filling included).
std::string OpenSslSm4DecryptBase64(const std::string& cipherText, const std::string& key);
// Decrypted bytes up to the first NUL byte.
std::string OpenSslSm4DecryptToText(const std::string& cipherText, const std::string& key);

// The SM4 key of a 39-character key text: Base64 of characters 5 to 36.
std::string OracleContentKey(const std::string& keyText);

// zlib one-shot compression / decompression (to Base64 and from it).
std::string ZlibCompressBase64(const std::string& text);
std::string ZlibUncompressBase64(const std::string& text, size_t length);
