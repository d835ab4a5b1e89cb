/*
 * Builds a throw-away P-256 certificate authority and the loopback server certificates it signs,
 * all in memory with OpenSSL. make_key makes each key, and make_certificate fills a version 3
 * certificate with a random serial, a validity window, a subject name and extensions, then signs
 * it. create passes no issuer, so the authority certificate is self-signed.
 * issue_loopback_certificate passes the authority's certificate and key, so the server certificate
 * chains to it. certificate_pem renders the authority certificate as PEM text, and write_pem
 * stores that text in a file.
 */
#include "test_certificates.h"

#include <fstream>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace rovendal::release_service {

namespace {

// One week: 7 * 24 * 3600 = 604800 seconds past the moment of signing.
constexpr long kValiditySeconds = 7L * 24 * 3600;

// Turns an OpenSSL configuration-style value such as "critical,CA:TRUE" into the extension for
// `nid` and appends it to the certificate's extension list.
Result<void> add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  // With no configuration database, every value string must stand on its own and cannot name a
  // configuration section.
  X509V3_set_ctx_nodb(&context);
  // Issuer first, then subject: "hash" reads the subject's public key and "keyid" reads the
  // issuer's key identifier, so make_certificate sets the public key before its first call here.
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr)
    return Error("could not make a certificate extension");
  // The extension is freed right after adding because the certificate keeps its own copy.
  const int added = X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
  if (added != 1)
    return Error("could not add a certificate extension");
  return success();
}

Result<X509Ptr> make_certificate(EVP_PKEY* subject_key, const char* common_name, X509* issuer,
                                 EVP_PKEY* signing_key, bool is_authority) {
  X509Ptr cert(X509_new());
  if (!cert)
    return Error("X509_new failed");
  // Versions count from zero, so 2 means X.509 v3, the version that carries extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial_bytes[16];
  RAND_bytes(serial_bytes, sizeof serial_bytes);
  // Clearing the top bit keeps the 128-bit serial positive when it is read as a DER INTEGER.
  serial_bytes[0] &= 0x7F;
  BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
  BN_free(serial);
  // The window opens an hour in the past, so a verifier whose clock runs up to an hour behind
  // still accepts the certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds);
  X509_set_pubkey(cert.get(), subject_key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Rovendal tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // With no issuer the certificate names itself as issuer, which makes it self-signed.
  X509* issuer_cert = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer_cert));
  ROVENDAL_TRY(add_extension(cert.get(), issuer_cert, NID_subject_key_identifier, "hash"));
  if (is_authority) {
    ROVENDAL_TRY(add_extension(cert.get(), issuer_cert, NID_basic_constraints, "critical,CA:TRUE"));
    ROVENDAL_TRY(
        add_extension(cert.get(), issuer_cert, NID_key_usage, "critical,keyCertSign,cRLSign"));
  } else {
    ROVENDAL_TRY(add_extension(cert.get(), issuer_cert, NID_authority_key_identifier, "keyid"));
    ROVENDAL_TRY(add_extension(cert.get(), issuer_cert, NID_basic_constraints, "CA:FALSE"));
    ROVENDAL_TRY(add_extension(cert.get(), issuer_cert, NID_key_usage,
                               "critical,digitalSignature,keyAgreement"));
    ROVENDAL_TRY(add_extension(cert.get(), issuer_cert, NID_ext_key_usage, "serverAuth"));
    // Both names are listed, so the certificate matches whether a client connects by IP or by
    // "localhost".
    ROVENDAL_TRY(
        add_extension(cert.get(), issuer_cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"));
  }
  // X509_sign returns the signature size, so 0 is its only failure value.
  if (X509_sign(cert.get(), signing_key, EVP_sha256()) == 0) {
    return Error("could not sign a certificate");
  }
  return cert;
}

Result<KeyPtr> make_key() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key)
    return Error("could not make a P-256 key");
  return key;
}

}  // namespace

// One key serves as both subject key and signing key, which is what makes the authority
// self-signed.
Result<TestCertificateAuthority> TestCertificateAuthority::create() {
  ROVENDAL_ASSIGN_OR_RETURN(KeyPtr key, make_key());
  ROVENDAL_ASSIGN_OR_RETURN(X509Ptr cert, make_certificate(key.get(), "Rovendal test authority",
                                                           nullptr, key.get(), true));
  return TestCertificateAuthority(std::move(cert), std::move(key));
}

Result<ServerCertificate> TestCertificateAuthority::issue_loopback_certificate() const {
  ROVENDAL_ASSIGN_OR_RETURN(KeyPtr key, make_key());
  ROVENDAL_ASSIGN_OR_RETURN(X509Ptr cert, make_certificate(key.get(), "127.0.0.1",
                                                           certificate_.get(), key_.get(), false));
  return ServerCertificate{std::move(cert), std::move(key)};
}

std::string TestCertificateAuthority::certificate_pem() const {
  // The memory BIO is freed by the unique_ptr when the function returns.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_X509(bio.get(), certificate_.get());
  char* data = nullptr;
  // BIO_get_mem_data points into the BIO's own buffer, so the text is copied into a string before
  // the BIO is freed.
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

Result<void> TestCertificateAuthority::write_pem(const std::string& path) const {
  // trunc replaces any earlier file at `path`.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << certificate_pem();
  out.close();
  // The stream is checked after close, so failures while writing and while flushing at close are
  // both reported.
  if (!out)
    return Error("could not write the CA certificate to " + path);
  return success();
}

}  // namespace rovendal::release_service
