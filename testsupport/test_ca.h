// A throw-away certificate authority for TLS tests, made in memory with OpenSSL. Keys are P-256,
// certificates are valid from an hour ago for a day.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct EvpPkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;

// A certificate with its private key.
struct TestIdentity {
  X509Ptr certificate;
  EvpPkeyPtr key;

  std::string CertificatePem() const;
  std::string KeyPem() const;
  // Writes the certificate (and, for the second function, the key) as PEM; false on failure.
  bool WriteCertificatePem(const std::string& path) const;
  bool WriteKeyPem(const std::string& path) const;
};

class TestCa {
 public:
  explicit TestCa(const std::string& commonName = "Quillmark Test CA");

  // The CA's own certificate and key.
  const TestIdentity& identity() const { return ca_; }

  // A server certificate signed by this CA. Each name that parses as an IPv4 or IPv6 address
  // becomes an IP subject alternative name, every other one a DNS name; the first is also the
  // common name.
  TestIdentity IssueServer(const std::vector<std::string>& names) const;

 private:
  TestIdentity ca_;
};
