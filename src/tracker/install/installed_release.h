#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"

namespace rovendal::tracker {

// The tracker folder and the folder whose presence means the tracker is installed.
inline constexpr std::string_view kTrackerBinFolder = "C:\\Rovendal\\bin";
inline constexpr std::string_view kTrackerLogsFolder = "C:\\Rovendal\\logs";
// The machine-wide product key holding the installed release.
inline constexpr std::string_view kProductKey = "SOFTWARE\\Kestrane Technologies\\Rovendal";

// The installed release: the registry's version and branch with the installed manifest's build id.
struct InstalledMetadata {
  std::string version;
  std::string branch;
  std::optional<std::string> build_id;
  bool operator==(const InstalledMetadata&) const = default;
};

// {"version", "branch", "build_id"} in this order; build_id null when absent.
nlohmann::ordered_json to_json(const InstalledMetadata& metadata);

// True when version, branch and build id are equal (two absent build ids are equal).
bool same_release(const InstalledMetadata& installed, std::string_view version,
                  std::string_view branch, const std::optional<std::string>& build_id);

// What is installed, or nothing. Never fails: every problem reads as not installed, except that an
// unreadable installed manifest reads as installed without a build id.
std::optional<InstalledMetadata> read_installed_metadata(platform::Machine& machine,
                                                         const NetworkConfig& config);

// Writes "InstalledVersion" and then "InstalledBranch" under the product key.
Result<void> write_installed_release(platform::Registry& registry, std::string_view version,
                                     std::string_view branch);

}  // namespace rovendal::tracker
