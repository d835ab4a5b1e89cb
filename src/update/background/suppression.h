#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace rovendal::update {

// Whether the release is the one the user rolled back from: "SuppressedVersion" and
// "SuppressedBranch" under the settings key equal `version` and `branch` byte for byte, and
// "SuppressedBuildId" equals `build_id` (a missing or non-text value matching only no build id).
// Never fails: every registry problem counts as not suppressed.
bool is_update_suppressed(platform::Registry& registry, std::string_view version,
                          std::string_view branch, const std::optional<std::string>& build_id);

}  // namespace rovendal::update
