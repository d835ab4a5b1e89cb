#pragma once

#include <optional>
#include <string_view>

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "releases/manifest_records.h"

namespace rovendal::tracker {

inline constexpr std::string_view kInstalledManifestFileName = "installed-manifest.json";
inline constexpr std::uint64_t kStateFileCap = 1024 * 1024;

// The installed release's manifest from the state folder, validated against its own version as a
// stored manifest (validate_stored_manifest); nothing when there is no such file.
Result<std::optional<ManifestResponse>> read_installed_manifest(platform::Machine& machine,
                                                                const NetworkConfig& config);

// Validates the manifest (as a stored one) and replaces "installed-manifest.json" all or nothing.
Result<void> write_installed_manifest(platform::Machine& machine, const NetworkConfig& config,
                                      const ManifestResponse& manifest);

}  // namespace rovendal::tracker
