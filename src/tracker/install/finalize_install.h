#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "releases/manifest_records.h"
#include "tracker/games/game_location.h"

namespace rovendal::tracker {

// HKEY_LOCAL_MACHINE "SOFTWARE\SCS Software\{game}\Plugins".
std::string game_plugins_key(std::string_view game_name);

// Sets the game's plugin registration "Rovendal" to the plugin library's path.
Result<void> register_game_plugin(platform::Registry& registry, std::string_view game_name,
                                  std::string_view plugin_path);

// Deletes "SuppressedVersion", "SuppressedBranch" and "SuppressedBuildId" from the settings key.
Result<void> clear_suppressed_update(platform::Registry& registry);

// Writes the installed state after an install's files are in place, in this order: installed
// manifest, saved game locations, registry release values; then registers the plugin with the games
// chosen in this install, registers the logon task when run-on-start-up is on and clears the
// suppressed release. Stops at the first failure without undoing earlier steps.
Result<void> finalize_install(platform::Machine& machine, const NetworkConfig& config,
                              const ManifestResponse& manifest,
                              const std::vector<GameLocation>& locations,
                              const std::optional<std::string>& ets2_folder,
                              const std::optional<std::string>& ats_folder);

// The background update's finalisation: as finalize_install, but the plugin is registered only
// with games whose "Plugins" key already exists and the logon task is left alone.
Result<void> finalize_update_install(platform::Machine& machine, const NetworkConfig& config,
                                     const ManifestResponse& manifest,
                                     const std::vector<GameLocation>& locations);

}  // namespace rovendal::tracker
