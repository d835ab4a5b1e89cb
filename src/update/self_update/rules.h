#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "base/semver.h"
#include "base/url.h"
#include "update/self_update/index.h"

namespace rovendal::update {

// Where the release store publishes the index, below its origin.
inline constexpr std::string_view kInstallerUpdateIndexPath = "/public/installer/latest.json";
// The largest setup program an index may offer: 256 MiB.
inline constexpr std::uint64_t kMaxInstallerUpdateSize = 268'435'456;

// The index location: the release store's origin (as configured, parsed and written out again)
// with the index path.
Result<Url> installer_update_index_url(std::string_view release_store_url);

// The one place a setup program of `version` (trimmed) may come from:
// "{release store}/public/installer/windows/{version}/x64/{file name}".
Result<Url> trusted_installer_url(std::string_view release_store_url, std::string_view version,
                                  std::string_view filename);

// "Rovendal.Installer_{version}_x64-setup.exe".
std::string accepted_installer_filename(std::string_view trimmed_version);

// Checks an index against the rules for an offered Manager update, in order, and answers the
// trimmed version. The URL is compared with the trusted location after both are parsed and
// written out in the URL Standard's form, so an explicit ":443", an upper-case host or a "./"
// segment still name the trusted place while any other port, a user name, a query or a fragment
// do not.
Result<std::string> validate_installer_update_metadata(const InstallerUpdateIndex& index,
                                                       std::string_view release_store_url);

// A version text with its leading "v" characters stripped, parsed as Semantic Versioning 2.0.0.
Result<Semver> parse_installer_version(std::string_view text);

// True when `offered` ranks above `running` by rank_semver (so a rebuild with later build
// metadata is newer); a version that does not parse is the error.
Result<bool> is_newer_installer(std::string_view offered, std::string_view running);

}  // namespace rovendal::update
