/*
 * Computes SHA-256 in steps through an OpenSSL digest context owned by a hidden Impl. The
 * constructor starts the digest, update feeds bytes, and hex_digest finishes it and returns hex
 * text.
 */
#include "base/sha256.h"

#include "base/hex.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace rovendal {

// A moved-from Sha256 has a null impl_, so it must not be updated or finished.
struct Sha256::Impl {
  EVP_MD_CTX* context = nullptr;
  ~Impl() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  impl_->context = EVP_MD_CTX_new();
  if (impl_->context == nullptr || EVP_DigestInit_ex(impl_->context, EVP_sha256(), nullptr) != 1) {
    std::abort();  // only on exhausted memory
  }
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::byte> data) {
  // Empty input adds nothing to the hash, so the call is skipped.
  if (!data.empty())
    EVP_DigestUpdate(impl_->context, data.data(), data.size());
}

void Sha256::update(std::string_view data) {
  if (!data.empty())
    EVP_DigestUpdate(impl_->context, data.data(), data.size());
}

std::string Sha256::hex_digest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Finalising ends the context, which is why the object cannot take more data afterwards; for
  // SHA-256 the length comes back as 32.
  EVP_DigestFinal_ex(impl_->context, digest, &length);
  return to_hex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string sha256_hex(std::string_view data) {
  Sha256 hasher;
  hasher.update(data);
  return hasher.hex_digest();
}

}  // namespace rovendal
