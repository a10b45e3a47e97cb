#include "cloud/testing/openssl_oracle.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string Sm4Ecb(const std::string& input, const std::string& key, bool encrypt) {
  if (key.size() < 16 || input.size() % 16 != 0) throw std::invalid_argument("sm4 oracle input");
  CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_CipherInit_ex(context.get(), EVP_sm4_ecb(), nullptr, keyBytes, nullptr, encrypt) != 1) {
    throw std::runtime_error("OpenSSL has no SM4-ECB");
  }
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  std::vector<unsigned char> out(input.size() + 16);
  int length = 0;
  int finalLength = 0;
  EVP_CipherUpdate(context.get(), out.data(), &length,
                   reinterpret_cast<const unsigned char*>(input.data()),
                   static_cast<int>(input.size()));
  EVP_CipherFinal_ex(context.get(), out.data() + length, &finalLength);
  return std::string(reinterpret_cast<char*>(out.data()),
                     static_cast<size_t>(length + finalLength));
}

}  // namespace

std::string OpenSslBase64Encode(const std::string& bytes) {
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length));
}

std::string OpenSslBase64Decode(const std::string& text) {
  std::vector<unsigned char> out(3 * (text.size() / 4) + 3);
  int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()));
  if (length < 0) throw std::invalid_argument("not Base64");
  size_t fill = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++fill;
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length) - fill);
}

std::string OpenSslMd5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

std::string OpenSslSm4EncryptBase64(const std::string& plain, const std::string& key) {
  std::string filled = plain;
  filled.resize((plain.size() + 15) / 16 * 16, '\0');
  return OpenSslBase64Encode(Sm4Ecb(filled, key, true));
}

std::string OpenSslSm4DecryptBase64(const std::string& cipherText, const std::string& key) {
  return Sm4Ecb(OpenSslBase64Decode(cipherText), key, false);
}

std::string OpenSslSm4DecryptToText(const std::string& cipherText, const std::string& key) {
  std::string plain = OpenSslSm4DecryptBase64(cipherText, key);
  return plain.substr(0, plain.find('\0'));
}

std::string OracleContentKey(const std::string& keyText) {
  return OpenSslBase64Decode(keyText.substr(4, 32));
}

std::string ZlibCompressBase64(const std::string& text) {
  uLongf length = compressBound(static_cast<uLong>(text.size()));
  std::vector<Bytef> out(length);
  if (compress(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()),
               static_cast<uLong>(text.size())) != Z_OK) {
    throw std::runtime_error("compress");
  }
  return OpenSslBase64Encode(std::string(reinterpret_cast<char*>(out.data()), length));
}

std::string ZlibUncompressBase64(const std::string& text, size_t length) {
  const std::string compressed = OpenSslBase64Decode(text);
  std::vector<Bytef> out(length + 1);
  uLongf outLength = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &outLength, reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK) {
    throw std::runtime_error("uncompress");
  }
  return std::string(reinterpret_cast<char*>(out.data()), outLength);
}
