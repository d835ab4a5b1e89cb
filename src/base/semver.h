#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace rovendal {

// One dot-separated identifier of a pre-release: numeric ones compare as numbers and sort before
// alphanumeric ones, which compare by their ASCII bytes.
struct SemverIdentifier {
  bool numeric = false;
  std::uint64_t number = 0;
  std::string text;

  bool operator==(const SemverIdentifier&) const = default;
};

// A Semantic Versioning 2.0.0 version.
struct Semver {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<SemverIdentifier> pre_release;
  std::vector<std::string> build;

  std::string to_string() const;
};

// Parses exactly MAJOR.MINOR.PATCH[-PRE][+BUILD]: decimal numbers without leading zeros,
// pre-release identifiers of [0-9A-Za-z-] (numeric ones without leading zeros), build
// identifiers of [0-9A-Za-z-]. Nothing is trimmed.
Result<Semver> parse_semver(std::string_view text);

// Precedence: numbers, then a version with a pre-release before the same one without, then the
// pre-release identifiers in turn. Build metadata does not count.
std::strong_ordering compare_semver(const Semver& a, const Semver& b);

// How the program ranks two releases: precedence, then build metadata as the last tie-break, so
// that a rebuilt release still ranks above the one it replaces. No build metadata ranks below
// any; identifiers compare left to right, numeric ones by value (leading zeros allowed) and below
// alphanumeric ones, those by their ASCII bytes; a list that the other begins with ranks below it.
std::strong_ordering rank_semver(const Semver& a, const Semver& b);

}  // namespace rovendal
