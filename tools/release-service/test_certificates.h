#pragma once

#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "base/result.h"

namespace rovendal::release_service {

struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// A server certificate for 127.0.0.1 and localhost with its key.
struct ServerCertificate {
  X509Ptr certificate;
  KeyPtr key;
};

// A throw-away certificate authority made in memory at test time (P-256, valid for a week). It
// signs the services' certificates; the program trusts it through a PEM file in test builds.
class TestCertificateAuthority {
 public:
  static Result<TestCertificateAuthority> create();

  Result<ServerCertificate> issue_loopback_certificate() const;
  std::string certificate_pem() const;
  // Writes the CA certificate as PEM to `path`.
  Result<void> write_pem(const std::string& path) const;

 private:
  TestCertificateAuthority(X509Ptr certificate, KeyPtr key)
      : certificate_(std::move(certificate)), key_(std::move(key)) {}

  X509Ptr certificate_;
  KeyPtr key_;
};

}  // namespace rovendal::release_service
