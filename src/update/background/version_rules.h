#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/semver.h"
#include "tracker/install/installed_release.h"

namespace rovendal::update {

// Whether `latest` should replace `installed`: a higher rank by rank_semver, or the very same
// version (build metadata included) published with a build id that the installed release does not
// have. Both versions are read after their leading lower-case "v"s; a version that does not parse
// is the error.
Result<bool> is_update_available(const tracker::InstalledMetadata& installed,
                                 std::string_view latest_version,
                                 const std::optional<std::string>& latest_build_id);

// The numbers of a version text for the major and feature tests: after any leading lower-case
// "v"s, each "."-separated piece that reads as an unsigned 32-bit decimal number (an optional
// leading "+"), in order; every other piece is dropped ("1.2.3-beta" gives 1, 2).
std::vector<std::uint32_t> version_parts(std::string_view version);

// The latest release's first number is above the installed one's (0 when it has none); false when
// the latest version has no numbers. Never fails.
bool is_major_update(std::string_view installed_version, std::string_view latest_version);

// Same first number and a higher second one (missing installed numbers count as 0); false when the
// latest version has fewer than two numbers. Only chooses the toast's title.
bool is_feature_update(std::string_view installed_version, std::string_view latest_version);

}  // namespace rovendal::update
