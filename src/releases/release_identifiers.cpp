/*
 * Checks the three identifiers that name a release. A failure returns one fixed message, except
 * that a version which passes the character rules can still fail with the Semantic Versioning
 * parser's message.
 */
#include "releases/release_identifiers.h"

#include "base/semver.h"
#include "base/white_space.h"

namespace rovendal {

namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

Result<void> validate_release_branch(std::string_view branch) {
  const Error invalid("Invalid release branch");
  if (branch.empty() || branch.size() > 64)
    return invalid;
  for (char c : branch) {
    if (!is_ascii_alnum(c) && c != '_' && c != '-')
      return invalid;
  }
  return success();
}

Result<std::string> validate_release_version(std::string_view version) {
  // Trimming comes first, so " 1.2.0\n" validates and is returned as "1.2.0".
  const std::string_view trimmed = trim_unicode_white_space(version);
  const Error invalid("Invalid release version");
  if (trimmed.empty() || trimmed.size() > 64)
    return invalid;
  for (char c : trimmed) {
    if (!is_ascii_alnum(c) && c != '.' && c != '+' && c != '-')
      return invalid;
  }
  std::string_view semver = trimmed;
  // Every leading lower-case "v" is stripped, so "vv1.2.0" reaches the parser as "1.2.0".
  while (semver.starts_with('v'))
    semver.remove_prefix(1);
  ROVENDAL_TRY(parse_semver(semver));
  return std::string(trimmed);
}

Result<std::string> validate_build_id(std::string_view build_id) {
  const Error invalid("Invalid release build ID");
  if (build_id.empty() || build_id.size() > 128)
    return invalid;
  // A build id names a folder, so it may not begin with ".", "-" or "_".
  if (!is_ascii_alnum(build_id.front()))
    return invalid;
  for (char c : build_id) {
    if (!is_ascii_alnum(c) && c != '-' && c != '.' && c != '_')
      return invalid;
  }
  // "a..b" is refused here although each of its characters is allowed.
  if (build_id.find("..") != std::string_view::npos)
    return invalid;
  return std::string(build_id);
}

}  // namespace rovendal
