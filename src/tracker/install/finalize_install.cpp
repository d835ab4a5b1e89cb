/*
 * Records a finished install in the state folder and the registry, and registers the plugin with
 * games. A shared helper writes the installed manifest, saved locations and release values, and
 * returns the plugin path when the release has one. The two finalisations then differ in which
 * games get the plugin value and in whether the startup registration is touched. Both end by
 * clearing the suppressed-update values. A named crash point follows each completed step.
 */
#include "tracker/install/finalize_install.h"

#include "base/crash_point.h"
#include "base/utf8.h"
#include "platform/registry.h"
#include "services/installer_settings.h"
#include "tracker/games/game_locations.h"
#include "tracker/games/supported_game.h"
#include "tracker/install/installed_manifest.h"
#include "tracker/install/installed_release.h"
#include "tracker/install/plugin_library.h"
#include "tracker/registry_keys.h"
#include "tracker/startup/startup_registration.h"

namespace rovendal::tracker {

namespace {

using platform::Hive;
using platform::RegistryView;

// Steps 1 to 4 of both finalisations: the state files, the release values and the plugin path.
Result<std::optional<std::string>> write_installed_state(
    platform::Machine& machine, const NetworkConfig& config, const ManifestResponse& manifest,
    const std::vector<GameLocation>& locations) {
  // The manifest is written before the registry release values. If a run stops between the two and
  // the release changes version or branch, read_installed_metadata finds a manifest that disagrees
  // with the registry and reports nothing installed.
  ROVENDAL_TRY(write_installed_manifest(machine, config, manifest));
  crash_point("finalize.after_manifest");
  ROVENDAL_TRY(write_installed_locations(machine, locations));
  crash_point("finalize.after_locations");
  ROVENDAL_TRY(write_installed_release(machine.registry(), manifest.version, manifest.branch));
  crash_point("finalize.after_release");
  ROVENDAL_ASSIGN_OR_RETURN(const std::optional<platform::WinPath> plugin,
                            plugin_dll_path(manifest.platforms.windows));
  // A release without Rovendal.dll yields no path, and both callers then skip plugin registration
  // entirely, including its crash point.
  if (!plugin)
    return std::optional<std::string>();
  return std::optional<std::string>(utf8_lossy(plugin->text()));
}

}  // namespace

std::string game_plugins_key(std::string_view game_name) {
  // For a game named Foo this gives "SOFTWARE\SCS Software\Foo\Plugins".
  return "SOFTWARE\\SCS Software\\" + std::string(game_name) + "\\Plugins";
}

Result<void> register_game_plugin(platform::Registry& registry, std::string_view game_name,
                                  std::string_view plugin_path) {
  // A string value is written in the 64-bit registry view, under the local machine hive.
  return registry.set_value(Hive::local_machine, game_plugins_key(game_name), "Rovendal",
                            platform::RegistryValue::string(plugin_path), RegistryView::view64);
}

Result<void> clear_suppressed_update(platform::Registry& registry) {
  // The settings key is created first so the deletes have a key to work on. A value already absent
  // (not_found) counts as cleared, and any other delete failure is returned at once.
  ROVENDAL_TRY(registry.create_key(Hive::current_user, kSettingsKey, RegistryView::view64));
  for (std::string_view name : {"SuppressedVersion", "SuppressedBranch", "SuppressedBuildId"}) {
    auto deleted =
        registry.delete_value(Hive::current_user, kSettingsKey, name, RegistryView::view64);
    if (!deleted.ok() && deleted.error().kind() != ErrorKind::not_found)
      return deleted;
  }
  return success();
}

Result<void> finalize_install(platform::Machine& machine, const NetworkConfig& config,
                              const ManifestResponse& manifest,
                              const std::vector<GameLocation>& locations,
                              const std::optional<std::string>& ets2_folder,
                              const std::optional<std::string>& ats_folder) {
  ROVENDAL_ASSIGN_OR_RETURN(const std::optional<std::string> plugin,
                            write_installed_state(machine, config, manifest, locations));
  platform::Registry& registry = machine.registry();
  // Registration depends only on whether a folder was given for each game in this install; the
  // merged locations list is not consulted here.
  if (plugin) {
    if (ets2_folder)
      ROVENDAL_TRY(register_game_plugin(registry, game_facts(SupportedGame::ets2).name, *plugin));
    if (ats_folder)
      ROVENDAL_TRY(register_game_plugin(registry, game_facts(SupportedGame::ats).name, *plugin));
    crash_point("finalize.after_plugins");
  }
  // Run-on-startup is read from the settings at this moment. When it is off, the startup
  // registration is neither set nor removed.
  if (services::read_installer_settings(registry).run_on_startup) {
    ROVENDAL_TRY(set_startup_registration(machine, true));
    crash_point("finalize.after_startup");
  }
  return clear_suppressed_update(registry);
}

Result<void> finalize_update_install(platform::Machine& machine, const NetworkConfig& config,
                                     const ManifestResponse& manifest,
                                     const std::vector<GameLocation>& locations) {
  ROVENDAL_ASSIGN_OR_RETURN(const std::optional<std::string> plugin,
                            write_installed_state(machine, config, manifest, locations));
  platform::Registry& registry = machine.registry();
  if (plugin) {
    // A key lookup that fails is treated like a missing key: the game is skipped rather than
    // failing the update.
    for (SupportedGame game : kSupportedGames) {
      const std::string_view name = game_facts(game).name;
      auto exists =
          registry.key_exists(Hive::local_machine, game_plugins_key(name), RegistryView::view64);
      if (exists.ok() && *exists)
        ROVENDAL_TRY(register_game_plugin(registry, name, *plugin));
    }
    crash_point("finalize.after_plugins");
  }
  return clear_suppressed_update(registry);
}

}  // namespace rovendal::tracker
