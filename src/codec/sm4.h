// SM4 (GB/T 32907-2016) block cipher, ECB with zero filling, Base64 outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Sm4RoundKeys {
  uint32_t rk[32];
};

// Expands the first 16 bytes of `key` into the encryption round keys.
void Sm4ExpandKey(const unsigned char key[16], Sm4RoundKeys& keys);
// Reverses the round keys for decryption.
void Sm4ReverseKeys(Sm4RoundKeys& keys);
// Transforms `blocks` 16-byte blocks from `in` to `out` (ECB); in and out may be the same.
void Sm4CryptBlocks(const Sm4RoundKeys& keys, const unsigned char* in, unsigned char* out,
                    size_t blocks);

// Base64(SM4-ECB(plaintext zero-filled to a multiple of 16)) under the first 16 bytes of `key`.
// False only when the work buffer cannot be allocated.
bool Sm4EncryptBase64(const std::string& plaintext, const std::string& key, std::string& output,
                      std::string& error);

// Decodes Base64, decrypts, and takes the result up to its first zero byte.
// False only when the work buffer cannot be allocated.
bool Sm4DecryptBase64(const std::string& cipherText, const std::string& key, std::string& output,
                      std::string& error);
