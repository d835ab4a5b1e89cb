/*
 * Checks a download's received size and computed digest against the declared size and checksum,
 * reporting a size mismatch before any digest comparison.
 */
#include "files/verify_download.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace rovendal {

namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  // Only the ASCII letters A to Z are folded to lower case, so "AB12" equals "ab12", while bytes
  // outside ASCII must match exactly.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

}  // namespace

Result<void> verify_download(std::string_view file_name, std::uint64_t declared_size,
                             std::string_view declared_checksum, std::uint64_t received_size,
                             std::string_view computed_digest) {
  // The size is checked first, so a download with the wrong length reports its size even if its
  // digest also differs.
  if (received_size != declared_size) {
    return Error(fmt::format("Downloaded size mismatch for {}: expected {}, received {}",
                             utf8_lossy(file_name), declared_size, received_size));
  }
  if (!equal_ignoring_ascii_case(computed_digest, declared_checksum)) {
    return Error(fmt::format("Checksum mismatch for {}", utf8_lossy(file_name)));
  }
  return success();
}

}  // namespace rovendal
