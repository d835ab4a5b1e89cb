/*
 * Detects and removes a first-generation installation. That covers its ProgramData folder, its
 * product subkey in both registry views and its per-user Run entry. When no current installation
 * shares them, it also covers the game plugin registrations, the roaming folder and the 64-bit
 * product key. Removal takes the update lock and refuses while a game runs before changing
 * anything, then runs its steps in a fixed order and stops at the first failure. Each failing step
 * is logged under its context, and the logged text becomes the returned error.
 */
#include "tracker/uninstall/first_generation.h"

#include "files/remove_path.h"
#include "platform/registry.h"
#include "services/error_log.h"
#include "tracker/games/supported_game.h"
#include "tracker/install/change_guards.h"
#include "tracker/install/installed_release.h"
#include "tracker/registry_keys.h"
#include "tracker/uninstall/registration_removal.h"
#include "tracker/uninstall/uninstall.h"

namespace rovendal::tracker {

namespace {

using platform::Hive;
using platform::RegistryView;
using platform::WinPath;

constexpr std::string_view kLegacyDataFolder = "C:\\ProgramData\\Rovendal";
// Subkey below SOFTWARE that remove_legacy_key deletes in each view.
constexpr std::string_view kProductSubkey = "Kestrane Technologies\\Rovendal";

bool exists(platform::FileSystem& files, std::string_view path) {
  // Any metadata failure, access errors included, counts as absent.
  return files.metadata(WinPath(std::string(path)), false).ok();
}

bool product_key_exists(platform::Registry& registry, RegistryView view) {
  auto present = registry.key_exists(Hive::local_machine, kProductKey, view);
  // A failed lookup is treated like a missing key.
  return present.ok() && *present;
}

// Logs a failed step under its context and answers the logged text.
Result<void> logged(platform::Machine& machine, std::string_view context, Result<void> step) {
  // Successes pass through; only failures are logged.
  if (step.ok())
    return step;
  return Error(services::log_error(machine, context, step.error()));
}

Result<void> remove_legacy_folder(platform::FileSystem& files, const WinPath& folder) {
  // A missing or unreadable folder is skipped as already gone.
  if (!files.metadata(folder, false).ok())
    return success();
  return remove_path(files, folder);
}

Result<void> remove_legacy_key(platform::Machine& machine, RegistryView view) {
  platform::Registry& registry = machine.registry();
  // SOFTWARE is probed first so that a view that cannot be opened is reported under its own
  // context. Only whether the probe worked matters, not its answer.
  auto software = registry.key_exists(Hive::local_machine, "SOFTWARE", view);
  if (!software.ok())
    return logged(machine, "open legacy registry view", std::move(software).error());
  // A product subkey that is already gone counts as success.
  return logged(machine, "remove legacy registry data",
                ignore_not_found(registry.delete_key_tree(
                    Hive::local_machine, "SOFTWARE\\" + std::string(kProductSubkey), view)));
}

Result<void> remove_legacy_run_entry(platform::Machine& machine) {
  platform::Registry& registry = machine.registry();
  auto present = registry.key_exists(Hive::current_user, kRunKey, RegistryView::view64);
  if (!present.ok())
    return logged(machine, "open legacy startup registration", std::move(present).error());
  // No Run key means no entry to remove.
  if (!*present)
    return success();
  return logged(machine, "remove legacy startup entry",
                ignore_not_found(registry.delete_value(Hive::current_user, kRunKey, "Rovendal",
                                                       RegistryView::view64)));
}

}  // namespace

bool detect_v1_installation(platform::Machine& machine) {
  // The legacy data folder alone is proof. The product key counts only when the current
  // installation's bin folder is absent. Example: a product key in the 32-bit view and no bin
  // folder means detected, but the same key with the bin folder present means not detected.
  if (exists(machine.files(), kLegacyDataFolder))
    return true;
  platform::Registry& registry = machine.registry();
  const bool product_key = product_key_exists(registry, RegistryView::view64) ||
                           product_key_exists(registry, RegistryView::view32);
  return product_key && !exists(machine.files(), kTrackerBinFolder);
}

Result<void> remove_v1_installation(platform::Machine& machine) {
  // The lock is held until return. Lock and running-game errors are returned without logging.
  ROVENDAL_ASSIGN_OR_RETURN(
      OperationLock lock,
      take_update_lock(
          machine,
          "Another Rovendal install, update, rollback, uninstall, or cleanup is already running"));
  ROVENDAL_TRY(refuse_while_running(machine, "Migration stopped while running"));
  platform::FileSystem& files = machine.files();
  // Sampled once, before any removal, so the same answer governs both guarded blocks.
  const bool current_installation = exists(files, kTrackerBinFolder);
  if (!current_installation) {
    ROVENDAL_TRY(logged(
        machine, "remove legacy ETS2 registration",
        remove_game_plugin_registration(machine.registry(), game_facts(SupportedGame::ets2).name)));
    ROVENDAL_TRY(logged(
        machine, "remove legacy ATS registration",
        remove_game_plugin_registration(machine.registry(), game_facts(SupportedGame::ats).name)));
  }
  ROVENDAL_TRY(logged(machine, "remove legacy ProgramData files",
                      remove_legacy_folder(files, WinPath(std::string(kLegacyDataFolder)))));
  if (!current_installation) {
    if (const auto roaming = roaming_rovendal_folder(machine.environment()))
      ROVENDAL_TRY(
          logged(machine, "remove legacy AppData files", remove_legacy_folder(files, *roaming)));
    // The 64-bit key is left while a current installation exists; the 32-bit key below is removed
    // in every case.
    ROVENDAL_TRY(remove_legacy_key(machine, RegistryView::view64));
  }
  ROVENDAL_TRY(remove_legacy_key(machine, RegistryView::view32));
  // The Run entry goes last, whether or not a current installation exists.
  return remove_legacy_run_entry(machine);
}

}  // namespace rovendal::tracker
