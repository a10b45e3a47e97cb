#include "testsupport/test_ca.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test CA: ") + what + " failed");
}

EvpPkeyPtr NewKey() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  Check(ctx != nullptr, "key context");
  EVP_PKEY* key = nullptr;
  const bool ok = EVP_PKEY_keygen_init(ctx) == 1 &&
                  EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, NID_X9_62_prime256v1) == 1 &&
                  EVP_PKEY_keygen(ctx, &key) == 1;
  EVP_PKEY_CTX_free(ctx);
  Check(ok, "key generation");
  return EvpPkeyPtr(key);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(extension != nullptr, "extension");
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  Check(added, "adding an extension");
}

// A certificate for `key` named `commonName`, still to be extended and signed.
X509Ptr NewCertificate(EVP_PKEY* key, const std::string& commonName) {
  X509Ptr certificate(X509_new());
  Check(certificate != nullptr, "certificate allocation");
  X509_set_version(certificate.get(), 2);
  unsigned char serial[8];
  Check(RAND_bytes(serial, sizeof serial) == 1, "serial number");
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  Check(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get())),
        "serial number");
  BN_free(number);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                   -1, 0) == 1,
        "subject name");
  Check(X509_set_pubkey(certificate.get(), key) == 1, "public key");
  return certificate;
}

// ECDSA signatures whose r or s is shorter than the curve's 32 bytes (about one in 128) fail
// to verify under Wine, whose crypt32 takes them as invalid: sign again until both are whole, so
// the Windows agent under Wine verifies every test certificate as Windows would.
bool WholeSignature(const X509* certificate) {
  const ASN1_BIT_STRING* signature = nullptr;
  X509_get0_signature(&signature, nullptr, certificate);
  const unsigned char* der = ASN1_STRING_get0_data(signature);
  ECDSA_SIG* parsed = d2i_ECDSA_SIG(nullptr, &der, ASN1_STRING_length(signature));
  if (parsed == nullptr) return false;
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(parsed, &r, &s);
  const bool whole = BN_num_bytes(r) == 32 && BN_num_bytes(s) == 32;
  ECDSA_SIG_free(parsed);
  return whole;
}

void Sign(X509* certificate, EVP_PKEY* key, const char* what) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    Check(X509_sign(certificate, key, EVP_sha256()) > 0, what);
    if (WholeSignature(certificate)) return;
  }
  Check(false, what);
}

std::string ToPem(int (*write)(BIO*, void*), void* object) {
  BIO* bio = BIO_new(BIO_s_mem());
  Check(bio != nullptr && write(bio, object) == 1, "PEM encoding");
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(length));
  BIO_free(bio);
  return pem;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

bool IsIpAddress(const std::string& name) {
  ASN1_OCTET_STRING* address = a2i_IPADDRESS(name.c_str());
  ASN1_OCTET_STRING_free(address);
  return address != nullptr;
}

}  // namespace

std::string TestIdentity::CertificatePem() const {
  return ToPem([](BIO* bio, void* x) { return PEM_write_bio_X509(bio, static_cast<X509*>(x)); },
               certificate.get());
}

std::string TestIdentity::KeyPem() const {
  return ToPem(
      [](BIO* bio, void* k) {
        return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0,
                                        nullptr, nullptr);
      },
      key.get());
}

bool TestIdentity::WriteCertificatePem(const std::string& path) const {
  return WriteText(path, CertificatePem());
}

bool TestIdentity::WriteKeyPem(const std::string& path) const { return WriteText(path, KeyPem()); }

TestCa::TestCa(const std::string& commonName) {
  ca_.key = NewKey();
  ca_.certificate = NewCertificate(ca_.key.get(), commonName);
  X509* certificate = ca_.certificate.get();
  Check(X509_set_issuer_name(certificate, X509_get_subject_name(certificate)) == 1, "issuer");
  AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(certificate, certificate, NID_subject_key_identifier, "hash");
  Sign(certificate, ca_.key.get(), "CA signature");
}

TestIdentity TestCa::IssueServer(const std::vector<std::string>& names) const {
  Check(!names.empty(), "server names");
  TestIdentity server;
  server.key = NewKey();
  server.certificate = NewCertificate(server.key.get(), names.front());
  X509* certificate = server.certificate.get();
  X509* issuer = ca_.certificate.get();
  Check(X509_set_issuer_name(certificate, X509_get_subject_name(issuer)) == 1, "issuer");
  std::string alternativeNames;
  for (const std::string& name : names) {
    if (!alternativeNames.empty()) alternativeNames += ',';
    alternativeNames += (IsIpAddress(name) ? "IP:" : "DNS:") + name;
  }
  AddExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(certificate, issuer, NID_key_usage, "critical,digitalSignature");
  AddExtension(certificate, issuer, NID_ext_key_usage, "serverAuth");
  AddExtension(certificate, issuer, NID_subject_alt_name, alternativeNames);
  AddExtension(certificate, issuer, NID_authority_key_identifier, "keyid:always");
  Sign(certificate, ca_.key.get(), "server signature");
  return server;
}
