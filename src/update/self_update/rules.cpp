/*
 * Derives the release store's URLs for the Manager's own update and checks an update index against
 * them. store_origin parses the configured store URL and drops its query and fragment; the index
 * URL and the setup program URL are both built on it. validate_installer_update_metadata runs its
 * checks in a fixed order and returns the trimmed version. is_newer_installer then ranks versions
 * against the running one.
 */
#include "update/self_update/rules.h"

#include <algorithm>

#include "files/path_rules.h"
#include "releases/install_location_rules.h"
#include "releases/release_identifiers.h"

namespace rovendal::update {

namespace {

// A URL without path segments is refused, since setup program URLs are built by pushing segments
// onto it.
Result<Url> store_origin(std::string_view release_store_url) {
  ROVENDAL_ASSIGN_OR_RETURN(Url origin, Url::parse(release_store_url));
  if (!origin.has_path_segments())
    return Error("Invalid release store URL");
  // Dropping the query and fragment keeps them out of both derived URLs.
  origin.clear_query();
  origin.clear_fragment();
  return origin;
}

bool released_at_is_valid(std::string_view released_at) {
  if (released_at.empty() || released_at.size() > 64)
    return false;
  // Valid when 1 to 64 characters long with at least one non-whitespace character. The text is not
  // parsed as a date.
  return std::any_of(released_at.begin(), released_at.end(), [](char c) {
    return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v';
  });
}

bool is_sha256_text(std::string_view text) {
  // Exactly 64 hexadecimal digits in either case; 63 digits, or any 'g', fails.
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

}  // namespace

Result<Url> installer_update_index_url(std::string_view release_store_url) {
  ROVENDAL_ASSIGN_OR_RETURN(Url origin, store_origin(release_store_url));
  // The absolute index path resolves against the origin, so it replaces whatever path the store
  // URL had.
  return Url::parse(kInstallerUpdateIndexPath, origin);
}

Result<Url> trusted_installer_url(std::string_view release_store_url, std::string_view version,
                                  std::string_view filename) {
  ROVENDAL_ASSIGN_OR_RETURN(Url url, store_origin(release_store_url));
  for (std::string_view segment :
       {std::string_view("public"), std::string_view("installer"), std::string_view("windows"),
        version, std::string_view("x64"), filename}) {
    ROVENDAL_TRY(url.push_path_segment(segment));
  }
  return url;
}

std::string accepted_installer_filename(std::string_view trimmed_version) {
  return "Rovendal.Installer_" + std::string(trimmed_version) + "_x64-setup.exe";
}

Result<std::string> validate_installer_update_metadata(const InstallerUpdateIndex& index,
                                                       std::string_view release_store_url) {
  // From here on the trimmed version is used, for the filename and the URL, and it is what the
  // caller receives.
  ROVENDAL_ASSIGN_OR_RETURN(std::string version, validate_release_version(index.version));
  if (!released_at_is_valid(index.released_at))
    return Error("Installer update has an invalid release timestamp");
  const InstallerUpdateFile& file = index.file;
  ROVENDAL_TRY(validate_windows_path_component(file.filename));
  ROVENDAL_TRY(validate_manifest_filename(file.filename));
  // The comparison is exact and case-sensitive against the name built from the trimmed version.
  if (file.filename != accepted_installer_filename(version))
    return Error("Manager update filename does not match its version");
  // A size of 0 is refused, as is anything above kMaxInstallerUpdateSize.
  if (file.size < 1 || file.size > kMaxInstallerUpdateSize)
    return Error("Installer update has an invalid file size");
  if (!is_sha256_text(file.sha256))
    return Error("Installer update has an invalid SHA-256 checksum");
  ROVENDAL_ASSIGN_OR_RETURN(Url given, Url::parse(file.url));
  // A store URL that cannot yield the trusted location fails with the same error as a mismatching
  // URL.
  auto trusted = trusted_installer_url(release_store_url, version, file.filename);
  if (!trusted.ok() || given.serialize() != trusted->serialize())
    return Error("Installer update URL is not the trusted Rovendal location");
  return version;
}

Result<Semver> parse_installer_version(std::string_view text) {
  // Every leading 'v' is stripped, so "vv1.2.3" parses as 1.2.3.
  while (!text.empty() && text.front() == 'v')
    text.remove_prefix(1);
  return parse_semver(text);
}

Result<bool> is_newer_installer(std::string_view offered, std::string_view running) {
  ROVENDAL_ASSIGN_OR_RETURN(Semver offered_version, parse_installer_version(offered));
  ROVENDAL_ASSIGN_OR_RETURN(Semver running_version, parse_installer_version(running));
  // Equal ranks give false, so only a strictly higher offer counts as newer.
  return rank_semver(offered_version, running_version) > 0;
}

}  // namespace rovendal::update
