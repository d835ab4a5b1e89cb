/*
 * Loads PEM certificates into the trust store of the TLS context libcurl is setting up. It reads
 * certificates from an in-memory BIO until none is left and succeeds only when at least one was
 * read.
 */
#include "base/http/extra_certificates.h"

#include <memory>
#include <string>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace rovendal::http {

CURLcode add_extra_certificates(CURL*, void* ssl_ctx, void* user) {
  const std::string& pem = *static_cast<const std::string*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio)
    return CURLE_SSL_CERTPROBLEM;
  int added = 0;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, cert);  // a certificate already present is not an error
    X509_free(cert);
    ++added;
  }
  // The read loop ends with an error left in OpenSSL's queue. Clearing it here keeps a later,
  // unrelated TLS call from reporting it.
  ERR_clear_error();
  return added > 0 ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

}  // namespace rovendal::http
