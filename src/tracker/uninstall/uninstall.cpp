/*
 * Uninstalls the current tracker under the update lock, refusing while a game runs. It gathers
 * every game folder that may hold tracker files, removes the plugin registrations and then the
 * tracker's files from those folders. Next it removes the logon task and the legacy Run value, and
 * finally the tracker's folders, product and settings keys, game-log environment values and
 * installer state. Steps run in that order, and the first failure leaves everything after it in
 * place. Game folders come from the given or Steam-detected folders merged with the saved install
 * locations, and GameFolderPins is checked before removals in them.
 */
#include "tracker/uninstall/uninstall.h"

#include <algorithm>

#include "files/installer_location.h"
#include "files/leftover_repair.h"
#include "files/remove_path.h"
#include "platform/registry.h"
#include "releases/install_location_rules.h"
#include "tracker/games/game_folder.h"
#include "tracker/games/game_install_location.h"
#include "tracker/games/game_locations.h"
#include "tracker/games/install_root_guard.h"
#include "tracker/games/installed_locations.h"
#include "tracker/games/supported_game.h"
#include "tracker/install/change_guards.h"
#include "tracker/install/change_journal.h"
#include "tracker/install/installed_manifest.h"
#include "tracker/install/installed_release.h"
#include "tracker/registry_keys.h"
#include "tracker/startup/startup_registration.h"
#include "tracker/uninstall/registration_removal.h"

namespace rovendal::tracker {

namespace {

using platform::Hive;
using platform::RegistryView;
using platform::WinPath;

constexpr std::string_view kProgramDataFolder = "C:\\ProgramData\\Rovendal";
// Used as the only name to remove when no installed manifest can be read.
constexpr std::string_view kLegacyPluginFile = "discord_partner_sdk.dll";

// The given folder when it holds the game, else Steam's when that does, else none.
std::optional<std::string> game_folder_for_removal(platform::Machine& machine,
                                                   const std::optional<std::string>& given,
                                                   SupportedGame game) {
  const GameFacts& facts = game_facts(game);
  platform::FileSystem& files = machine.files();
  // A given folder is used only when it holds the game's executable. Otherwise Steam's install
  // location is tried under the same test. Example: the given folder lacks the executable but
  // Steam's has it, so Steam's folder is used.
  if (given && has_game_executable(files, WinPath(*given), facts.executable))
    return given;
  const std::optional<std::string> steam = game_install_location(machine, facts.steam_app_id);
  if (steam && has_game_executable(files, WinPath(*steam), facts.executable))
    return steam;
  return std::nullopt;
}

void append_game_file_names(const ManifestResponse& manifest, std::vector<std::string>& names) {
  // Only files installed relative to the game folder are taken, each name once, in manifest order.
  for (const ManifestFile& file : manifest.platforms.windows.files) {
    if (is_game_relative_location(file.install_location) &&
        std::find(names.begin(), names.end(), file.filename) == names.end())
      names.push_back(file.filename);
  }
}

// File names the installed release put into game folders, with those of a change that a crash
// cut off (its files may already be in place).
std::vector<std::string> game_file_names(platform::Machine& machine, const NetworkConfig& config) {
  std::vector<std::string> names;
  auto manifest = read_installed_manifest(machine, config);
  // A missing or unreadable manifest falls back to the single legacy plugin name.
  if (!manifest.ok() || !*manifest)
    names.emplace_back(kLegacyPluginFile);
  else
    append_game_file_names(**manifest, names);
  auto pending = read_pending_change(machine);
  // Only an interrupted install adds names; other pending kinds and read errors add nothing.
  if (pending.ok() && *pending && (*pending)->kind == PendingChange::Kind::install)
    append_game_file_names((*pending)->manifest, names);
  return names;
}

Result<void> remove_game_files(platform::Machine& machine, const NetworkConfig& config,
                               const std::vector<GameLocation>& locations,
                               const GameFolderPins& pinned) {
  platform::FileSystem& files = machine.files();
  const std::vector<std::string> names = game_file_names(machine, config);
  for (const GameLocation& location : locations) {
    // pinned.check runs before the repair and again before each file, and any failure stops the
    // whole removal.
    ROVENDAL_TRY(pinned.check(location.path));
    // Side files of a replacement a crash cut off go first, so none is left behind.
    (void)repair_transaction_leftovers(files, location.path);
    for (const std::string& name : names) {
      const WinPath path = location.path.join(name);
      ROVENDAL_TRY(pinned.check(location.path));
      // Absent files are skipped; a failing removal stops everything.
      if (files.metadata(path, false).ok())
        ROVENDAL_TRY(files.remove_file(path));
    }
  }
  return success();
}

Result<void> remove_folders_and_keys(platform::Machine& machine) {
  platform::FileSystem& files = machine.files();
  platform::Registry& registry = machine.registry();
  // Order: tracker folder, ProgramData folder, roaming folder, product key, game-log environment
  // values, settings key, installer state folder. A failure leaves everything after it.
  ROVENDAL_TRY(remove_path(files, WinPath(std::string(kTrackerFolder))));
  ROVENDAL_TRY(remove_path(files, WinPath(std::string(kProgramDataFolder))));
  // Skipped when APPDATA is unset, empty or relative.
  if (const auto roaming = roaming_rovendal_folder(machine.environment()))
    ROVENDAL_TRY(remove_path(files, *roaming));
  ROVENDAL_TRY(ignore_not_found(
      registry.delete_key_tree(Hive::local_machine, kProductKey, RegistryView::view64)));
  ROVENDAL_TRY(clear_game_log_environment(registry));
  ROVENDAL_TRY(ignore_not_found(
      registry.delete_key_tree(Hive::current_user, kSettingsKey, RegistryView::view64)));
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath state_dir, installer_state_dir(machine));
  return remove_path(files, state_dir);
}

}  // namespace

std::optional<WinPath> roaming_rovendal_folder(platform::Environment& environment) {
  const std::optional<std::string> appdata = environment.get("APPDATA");
  // Example: APPDATA set to C:\Data\Roaming gives C:\Data\Roaming\Rovendal, while unset, empty or
  // relative gives none.
  if (!appdata || appdata->empty())
    return std::nullopt;
  const WinPath folder(*appdata);
  if (!folder.is_absolute())
    return std::nullopt;
  return folder.join("Rovendal");
}

Result<std::vector<GameLocation>> removal_game_locations(platform::Machine& machine,
                                                         const std::optional<std::string>& ets2,
                                                         const std::optional<std::string>& ats) {
  const std::optional<std::string> ets2_folder =
      game_folder_for_removal(machine, ets2, SupportedGame::ets2);
  const std::optional<std::string> ats_folder =
      game_folder_for_removal(machine, ats, SupportedGame::ats);
  // The chosen folders become locations first and are then merged with the saved locations, so
  // earlier install folders are included.
  ROVENDAL_ASSIGN_OR_RETURN(const std::vector<GameLocation> chosen,
                            selected_game_locations(machine.files(), ets2_folder, ats_folder));
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<GameLocation> saved, read_installed_locations(machine));
  return merge_game_locations(std::move(saved), chosen);
}

Result<void> uninstall_tracker(platform::Machine& machine, const NetworkConfig& config,
                               const std::optional<std::string>& ets2,
                               const std::optional<std::string>& ats) {
  ROVENDAL_ASSIGN_OR_RETURN(
      OperationLock lock,
      take_update_lock(
          machine, "Another Rovendal install, update, rollback, or uninstall is already running"));
  // Refused before any lookup or change.
  ROVENDAL_TRY(refuse_while_running(machine, "Uninstall stopped while running"));
  ROVENDAL_ASSIGN_OR_RETURN(const std::vector<GameLocation> locations,
                            removal_game_locations(machine, ets2, ats));
  // Pins are taken over the final location list before anything is removed.
  const GameFolderPins pinned(machine.files(), locations);
  platform::Registry& registry = machine.registry();
  // Every supported game's registration is removed first, whichever folders were found.
  for (SupportedGame game : kSupportedGames)
    ROVENDAL_TRY(remove_game_plugin_registration(registry, game_facts(game).name));
  ROVENDAL_TRY(remove_game_files(machine, config, locations, pinned));
  // Removes the logon task and the legacy Run value. A failure here leaves the folders and keys in
  // place.
  ROVENDAL_TRY(set_startup_registration(machine, false));
  return remove_folders_and_keys(machine);
}

}  // namespace rovendal::tracker
