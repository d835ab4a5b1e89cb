/*
 * Parses Semantic Versioning text into Semver, prints it back, and orders versions. SemverParser
 * makes one left-to-right pass with a cursor: it reads the three numbers, then pre-release
 * identifiers after '-' and build identifiers after '+', and reports the first problem together
 * with the part it was in. compare_semver gives precedence, and rank_semver adds build metadata as
 * the final tie-break through the digit-string helpers.
 */
#include "base/semver.h"

#include <algorithm>

#include <fmt/format.h>

namespace rovendal {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Control bytes and anything outside printable ASCII are shown as hex, for example byte 0x0a, so
// that messages stay readable.
std::string describe_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte >= 0x7F)
    return fmt::format("byte 0x{:02x}", byte);
  return fmt::format("'{}'", c);
}

class SemverParser {
 public:
  explicit SemverParser(std::string_view text) : text_(text) {}

  Result<Semver> parse() {
    if (text_.empty())
      return Error("empty string, expected a semver version");
    Semver version;
    ROVENDAL_ASSIGN_OR_RETURN(version.major, number("major"));
    ROVENDAL_TRY(dot("major"));
    ROVENDAL_ASSIGN_OR_RETURN(version.minor, number("minor"));
    ROVENDAL_TRY(dot("minor"));
    ROVENDAL_ASSIGN_OR_RETURN(version.patch, number("patch"));
    // peek gives '\0' past the end, so a bare 1.2.3 skips both optional parts.
    if (peek() == '-') {
      ++pos_;
      ROVENDAL_ASSIGN_OR_RETURN(std::vector<std::string> parts, identifiers("pre-release"));
      for (std::string& part : parts) {
        ROVENDAL_ASSIGN_OR_RETURN(SemverIdentifier id, pre_release_identifier(std::move(part)));
        version.pre_release.push_back(std::move(id));
      }
    }
    if (peek() == '+') {
      ++pos_;
      ROVENDAL_ASSIGN_OR_RETURN(version.build, identifiers("build metadata"));
    }
    // Identifier parsing stops at any character it cannot take, so leftovers end up here:
    // 1.2.3+a+b fails with '+' after build metadata.
    if (pos_ < text_.size()) {
      return Error(fmt::format("unexpected character {} after {}", describe_char(text_[pos_]),
                               what_came_last(version)));
    }
    return version;
  }

 private:
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  static std::string what_came_last(const Semver& version) {
    if (!version.build.empty())
      return "build metadata";
    if (!version.pre_release.empty())
      return "pre-release identifier";
    return "patch version number";
  }

  Result<std::uint64_t> number(std::string_view part) {
    if (pos_ >= text_.size()) {
      return Error(fmt::format("unexpected end of input while parsing {} version number", part));
    }
    if (!is_digit(text_[pos_])) {
      return Error(fmt::format("unexpected character {} while parsing {} version number",
                               describe_char(text_[pos_]), part));
    }
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    // The test keeps value*10+digit within u64. At 1844674407370955161, a digit 5 still fits
    // (giving 18446744073709551615) but a 6 fails.
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      const std::uint64_t digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      if (value > (UINT64_MAX - digit) / 10) {
        return Error(fmt::format("value of {} version number exceeds u64::MAX", part));
      }
      value = value * 10 + digit;
      ++pos_;
    }
    // This is checked after the digits are consumed, so 0 passes, 01 fails, and an overlong number
    // that starts with zero reports overflow first.
    if (text_[start] == '0' && pos_ - start > 1) {
      return Error(fmt::format("invalid leading zero in {} version number", part));
    }
    return value;
  }

  Result<void> dot(std::string_view after) {
    if (pos_ >= text_.size()) {
      return Error(fmt::format("unexpected end of input after {} version number", after));
    }
    if (text_[pos_] != '.') {
      return Error(fmt::format("unexpected character {} after {} version number",
                               describe_char(text_[pos_]), after));
    }
    ++pos_;
    return success();
  }

  Result<std::vector<std::string>> identifiers(std::string_view part) {
    std::vector<std::string> parts;
    while (true) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && is_identifier_char(text_[pos_]))
        ++pos_;
      // An empty segment: 1.2.3- and 1.2.3-a..b report an empty identifier, while 1.2.3-a.! names
      // the unexpected '!'.
      if (pos_ == start) {
        if (pos_ < text_.size() && text_[pos_] != '.' && text_[pos_] != '+') {
          return Error(fmt::format("unexpected character {} while parsing {}",
                                   describe_char(text_[pos_]), part));
        }
        return Error(fmt::format("empty identifier segment in {}", part));
      }
      // A segment ends at the first byte outside [0-9A-Za-z-]. Only a dot continues the list;
      // anything else is left for the caller.
      parts.emplace_back(text_.substr(start, pos_ - start));
      if (peek() != '.')
        break;
      ++pos_;
    }
    return parts;
  }

  // Receives a non-empty segment from identifiers. The original text is kept in every case so that
  // to_string gives back what was parsed; digit-only identifiers also get their value for
  // comparison.
  static Result<SemverIdentifier> pre_release_identifier(std::string text) {
    SemverIdentifier id;
    bool all_digits = true;
    for (char c : text)
      all_digits = all_digits && is_digit(c);
    if (!all_digits) {
      id.text = std::move(text);
      return id;
    }
    // Numeric identifiers that start with zero, like 01, are rejected, but alphanumeric ones like
    // 0a already returned above.
    if (text.size() > 1 && text[0] == '0') {
      return Error("invalid leading zero in pre-release identifier");
    }
    std::uint64_t value = 0;
    for (char c : text) {
      const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
      if (value > (UINT64_MAX - digit) / 10) {
        return Error("value of pre-release identifier exceeds u64::MAX");
      }
      value = value * 10 + digit;
    }
    id.numeric = true;
    id.number = value;
    id.text = std::move(text);
    return id;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool is_number(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// Two digit strings by the numbers they stand for, however long.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
  // find_first_not_of gives npos for all zeros, and clamping it to the size strips everything, so
  // 000 becomes empty and equals 0.
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  // Once leading zeros are gone, the longer string is the larger number, and equal lengths compare
  // digit by digit: 007 against 10 becomes 7 against 10, so less.
  if (a.size() != b.size())
    return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_build_identifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = is_number(a);
  const bool b_numeric = is_number(b);
  // Digit-only identifiers rank below alphanumeric ones, whatever their text.
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  if (a_numeric)
    return compare_numbers(a, b);
  return a.compare(b) <=> 0;
}

}  // namespace

std::string Semver::to_string() const {
  std::string text = fmt::format("{}.{}.{}", major, minor, patch);
  for (std::size_t i = 0; i < pre_release.size(); ++i) {
    text += i == 0 ? '-' : '.';
    text += pre_release[i].text;
  }
  for (std::size_t i = 0; i < build.size(); ++i) {
    text += i == 0 ? '+' : '.';
    text += build[i];
  }
  return text;
}

Result<Semver> parse_semver(std::string_view text) {
  return SemverParser(text).parse();
}

std::strong_ordering compare_semver(const Semver& a, const Semver& b) {
  if (auto c = a.major <=> b.major; c != 0)
    return c;
  if (auto c = a.minor <=> b.minor; c != 0)
    return c;
  if (auto c = a.patch <=> b.patch; c != 0)
    return c;
  // When the numbers are equal, a pre-release ranks below the release: 1.0.0-alpha < 1.0.0.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    const SemverIdentifier& x = a.pre_release[i];
    const SemverIdentifier& y = b.pre_release[i];
    if (x.numeric && y.numeric) {
      if (auto c = x.number <=> y.number; c != 0)
        return c;
    } else if (x.numeric != y.numeric) {
      // A numeric identifier ranks below an alphanumeric one at the same position.
      return x.numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x.text.compare(y.text) <=> 0; c != 0) {
      return c;
    }
  }
  // When all shared identifiers are equal, the longer list ranks higher, so 1.0.0-alpha <
  // 1.0.0-alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

std::strong_ordering rank_semver(const Semver& a, const Semver& b) {
  if (const auto order = compare_semver(a, b); order != 0)
    return order;
  // Build identifiers decide only when precedence ties. 1.0.0+build.2 ranks below 1.0.0+build.10
  // because 2 and 10 compare as numbers. With no build list the common part is empty, and size 0
  // ranks below any other size.
  const std::size_t common = std::min(a.build.size(), b.build.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = compare_build_identifiers(a.build[i], b.build[i]); order != 0)
      return order;
  }
  return a.build.size() <=> b.build.size();
}

}  // namespace rovendal
