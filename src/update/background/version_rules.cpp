/*
 * Compares version texts in two ways: is_update_available ranks full semantic versions through
 * parse_semver and rank_semver, while is_major_update and is_feature_update use only the numbers
 * that version_parts pulls out of a text. A version that parse_semver rejects can therefore still
 * give a major or feature answer.
 */
#include "update/background/version_rules.h"

#include <algorithm>
#include <limits>

namespace rovendal::update {

namespace {

std::string_view without_leading_v(std::string_view version) {
  // Strips every leading lower-case 'v', so "vv1.2" becomes "1.2"; an upper-case 'V' is kept.
  while (!version.empty() && version.front() == 'v')
    version.remove_prefix(1);
  return version;
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint32_t> read_part(std::string_view piece) {
  // One leading '+' is allowed; everything after it must be ASCII digits.
  if (!piece.empty() && piece.front() == '+')
    piece.remove_prefix(1);
  if (!all_digits(piece))
    return std::nullopt;
  // Accumulating in 64 bits and checking after each digit catches overflow: "4294967296" exceeds
  // 4294967295 at its last digit and gives nothing. Leading zeros are fine, "007" gives 7.
  std::uint64_t value = 0;
  for (char digit : piece) {
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    if (value > std::numeric_limits<std::uint32_t>::max())
      return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::uint32_t part_or_zero(const std::vector<std::uint32_t>& parts, std::size_t index) {
  // A missing part counts as 0, so "2" compares like 2.0.
  return index < parts.size() ? parts[index] : 0;
}

}  // namespace

Result<bool> is_update_available(const tracker::InstalledMetadata& installed,
                                 std::string_view latest_version,
                                 const std::optional<std::string>& latest_build_id) {
  ROVENDAL_ASSIGN_OR_RETURN(const Semver latest, parse_semver(without_leading_v(latest_version)));
  ROVENDAL_ASSIGN_OR_RETURN(const Semver current,
                            parse_semver(without_leading_v(installed.version)));
  const std::strong_ordering order = rank_semver(latest, current);
  // A lower rank of the latest version is never an update.
  if (order > 0)
    return true;
  // The same release rebuilt: only a build id that the installed release lacks makes it new.
  return order == 0 && latest_build_id.has_value() && installed.build_id != latest_build_id;
}

std::vector<std::uint32_t> version_parts(std::string_view version) {
  version = without_leading_v(version);
  std::vector<std::uint32_t> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = version.find('.', start);
    // When no dot is left, dot is npos and dot - start wraps to a huge count, which substr clamps
    // to the end of the text. "1.2.3-beta" gives pieces "1", "2", "3-beta"; an empty piece as in
    // "1..2" is dropped.
    const std::string_view piece = version.substr(start, dot - start);
    if (std::optional<std::uint32_t> part = read_part(piece))
      parts.push_back(*part);
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  return parts;
}

bool is_major_update(std::string_view installed_version, std::string_view latest_version) {
  const std::vector<std::uint32_t> latest = version_parts(latest_version);
  // The first number found is compared even when it did not come from the first piece: "beta.3"
  // gives 3.
  if (latest.empty())
    return false;
  return latest[0] > part_or_zero(version_parts(installed_version), 0);
}

bool is_feature_update(std::string_view installed_version, std::string_view latest_version) {
  const std::vector<std::uint32_t> latest = version_parts(latest_version);
  if (latest.size() < 2)
    return false;
  const std::vector<std::uint32_t> installed = version_parts(installed_version);
  // Installed 1.2.5 against latest 1.3.0 is a feature update; latest 2.3.0 is not, since its first
  // number differs.
  return latest[1] > part_or_zero(installed, 1) && latest[0] == part_or_zero(installed, 0);
}

}  // namespace rovendal::update
