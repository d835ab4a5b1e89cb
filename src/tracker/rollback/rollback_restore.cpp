/*
 * Restores a rollback snapshot and reports which one can be restored. apply_rollback_from loads
 * and checks the snapshot, turns each entry into a FileReplacement through restore_entry, pins the
 * game folders those replacements touch, and hands everything to apply_file_transaction. Only
 * after that succeeds does it write the snapshot's manifest and release as installed, and suppress
 * the replaced release when asked. get_rollback_info makes the same load and the same release
 * comparison as the check_installed option, but answers nothing instead of failing.
 * suppress_release writes the values under kSettingsKey that the suppress option relies on.
 */
#include "tracker/rollback/rollback_restore.h"

#include <set>

#include "base/crash_point.h"
#include "base/sha256.h"
#include "files/capped_read.h"
#include "files/file_transaction.h"
#include "files/path_rules.h"
#include "files/remove_path.h"
#include "platform/registry.h"
#include "releases/install_location_rules.h"
#include "releases/release_identifiers.h"
#include "tracker/games/install_root_guard.h"
#include "tracker/install/installed_manifest.h"
#include "tracker/registry_keys.h"
#include "tracker/rollback/rollback_destination.h"
#include "tracker/rollback/rollback_snapshot.h"

namespace rovendal::tracker {

namespace {

using platform::WinPath;

// One entry as a replacement. The backup is read once; the bytes whose digest is checked are the
// bytes that are put back, so nothing can be swapped in between.
Result<FileReplacement> restore_entry(platform::FileSystem& files, const WinPath& folder,
                                      const RollbackEntry& entry) {
  // The stored destination is validated again at restore time, as it was when the snapshot was
  // taken; an entry that no longer passes fails the whole restore before any file is touched.
  ROVENDAL_ASSIGN_OR_RETURN(WinPath destination,
                            validate_rollback_destination(files, entry.destination));
  // An entry without a backup stood for a destination that did not exist, so restoring deletes
  // whatever is there now.
  if (!entry.backup_file)
    return FileReplacement{std::move(destination), FileContent::remove()};
  const WinPath backup = folder.join(*entry.backup_file);
  auto metadata = files.metadata(backup, false);
  if (!metadata.ok())
    return std::move(metadata).error();
  // Metadata is taken without following links; a backup that is not a plain file, or whose size
  // differs from the recorded one, is refused before any byte is read.
  if (metadata->type != platform::EntryType::file || metadata->is_reparse_point ||
      metadata->size != entry.size)
    return Error("File size mismatch: " + backup.text());
  // The read is capped at the recorded size and refuses links, so a backup that grew since the
  // size check cannot be read in whole.
  ROVENDAL_ASSIGN_OR_RETURN(std::string bytes,
                            read_file_capped(files, backup, entry.size, LinkHandling::refuse));
  // The checksum is present here because the loader rejects every backed-up entry without one;
  // both digests are lowercased, so hex digits of either case compare equal.
  if (bytes.size() != entry.size ||
      ascii_lowercase(sha256_hex(bytes)) != ascii_lowercase(*entry.checksum))
    return Error("Rollback checksum mismatch for " + destination.text());
  return FileReplacement{std::move(destination), FileContent::bytes(std::move(bytes))};
}

// The folders outside "C:\Rovendal" that the replacements work in: the validated game plugin
// folders.
std::vector<GameLocation> game_plugin_folders(const std::vector<FileReplacement>& replacements) {
  // Folders are collected by path_compare_key, so several replacements in one folder, even spelled
  // differently, give a single pin.
  std::vector<GameLocation> folders;
  std::set<std::string> keys;
  for (const FileReplacement& replacement : replacements) {
    const std::optional<WinPath> parent = replacement.destination.parent();
    // Parents that resolve as the fixed install location are skipped, leaving only the game
    // folders.
    if (!parent || resolve_fixed_install_location(parent->text()).ok())
      continue;
    if (keys.insert(path_compare_key(parent->text())).second)
      folders.push_back({"", *parent});
  }
  return folders;
}

}  // namespace

Result<InstalledMetadata> apply_rollback_from(platform::Machine& machine,
                                              const NetworkConfig& config, const WinPath& folder,
                                              RestoreOptions options) {
  ROVENDAL_ASSIGN_OR_RETURN(const std::optional<RollbackSnapshot> loaded,
                            load_rollback_snapshot_in(machine, config, folder));
  if (!loaded)
    return Error("No rollback snapshot is available");
  const RollbackSnapshot& snapshot = *loaded;
  if (options.check_installed) {
    const std::optional<InstalledMetadata> installed = read_installed_metadata(machine, config);
    if (!installed)
      return Error("Rovendal is not currently installed");
    if (!same_release(*installed, snapshot.replaced_version, snapshot.replaced_branch,
                      snapshot.replaced_build_id))
      return Error("Rollback snapshot does not match the installed release");
  }
  platform::FileSystem& files = machine.files();
  std::vector<FileReplacement> replacements;
  // Every backup is read and verified before any file is written, so one bad backup fails the
  // restore with the installation unchanged.
  for (const RollbackEntry& entry : snapshot.files) {
    ROVENDAL_ASSIGN_OR_RETURN(FileReplacement replacement, restore_entry(files, folder, entry));
    replacements.push_back(std::move(replacement));
  }
  // The game folders were validated just now; until the backups are in, each must stay the very
  // folder validated (no "bin" swapped for a link in between), as during an install.
  const GameFolderPins validated(files, game_plugin_folders(replacements));
  // Each parent folder the transaction checks must both match its validated pin and pass
  // guard_install_root with the caller's pins, if any.
  ROVENDAL_TRY(apply_file_transaction(
      machine, std::move(replacements),
      [&files, &validated, pins = options.pins](const WinPath& parent) -> Result<void> {
        ROVENDAL_TRY(validated.check(parent));
        return guard_install_root(files, parent, pins);
      }));
  // Set only once the transaction succeeded, so a caller can tell whether a later failure left
  // restored files behind.
  if (options.files_changed != nullptr)
    *options.files_changed = true;
  crash_point("restore.after_files");
  // The installed state is written only after the files match the snapshot; the manifest goes
  // first, then the release in the registry.
  ROVENDAL_TRY(write_installed_manifest(machine, config, snapshot.manifest));
  ROVENDAL_TRY(write_installed_release(machine.registry(), snapshot.version, snapshot.branch));
  crash_point("restore.after_state");
  if (options.suppress) {
    ROVENDAL_TRY(suppress_release(machine.registry(), snapshot.replaced_version,
                                  snapshot.replaced_branch, snapshot.replaced_build_id));
    crash_point("restore.after_suppress");
  }
  (void)remove_path(files, folder);
  return InstalledMetadata{snapshot.version, snapshot.branch, snapshot.manifest.build_id};
}

Result<InstalledMetadata> apply_rollback(platform::Machine& machine, const NetworkConfig& config,
                                         RestoreOptions options) {
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath folder, rollback_folder(machine));
  return apply_rollback_from(machine, config, folder, options);
}

Result<void> suppress_release(platform::Registry& registry, std::string_view version,
                              std::string_view branch, const std::optional<std::string>& build_id) {
  using platform::Hive;
  using platform::RegistryValue;
  using platform::RegistryView;
  // The version is validated before the key is created or any value written.
  ROVENDAL_TRY(validate_release_version(version));
  ROVENDAL_TRY(registry.create_key(Hive::current_user, kSettingsKey, RegistryView::view64));
  ROVENDAL_TRY(registry.set_value(Hive::current_user, kSettingsKey, "SuppressedVersion",
                                  RegistryValue::string(version), RegistryView::view64));
  ROVENDAL_TRY(registry.set_value(Hive::current_user, kSettingsKey, "SuppressedBranch",
                                  RegistryValue::string(branch), RegistryView::view64));
  if (build_id) {
    ROVENDAL_TRY(validate_build_id(*build_id));
    return registry.set_value(Hive::current_user, kSettingsKey, "SuppressedBuildId",
                              RegistryValue::string(*build_id), RegistryView::view64);
  }
  // Without a build id, one left by an earlier suppression is deleted; a value that is already
  // absent (not_found) counts as success.
  auto deleted = registry.delete_value(Hive::current_user, kSettingsKey, "SuppressedBuildId",
                                       RegistryView::view64);
  if (!deleted.ok() && deleted.error().kind() != ErrorKind::not_found)
    return deleted;
  return success();
}

Result<std::optional<RollbackInfo>> get_rollback_info(platform::Machine& machine,
                                                      const NetworkConfig& config) {
  ROVENDAL_ASSIGN_OR_RETURN(const std::optional<RollbackSnapshot> snapshot,
                            load_rollback_snapshot(machine, config));
  // No snapshot and a snapshot for another release both give an empty answer; only load failures
  // are errors.
  if (!snapshot)
    return std::optional<RollbackInfo>();
  const std::optional<InstalledMetadata> installed = read_installed_metadata(machine, config);
  if (!installed || !same_release(*installed, snapshot->replaced_version, snapshot->replaced_branch,
                                  snapshot->replaced_build_id))
    return std::optional<RollbackInfo>();
  return std::optional<RollbackInfo>(RollbackInfo{
      snapshot->version, snapshot->branch, snapshot->replaced_version, snapshot->replaced_branch});
}

}  // namespace rovendal::tracker
