/*
 * Takes, stores, promotes and loads rollback snapshots. create_rollback_snapshot validates both
 * manifests, plans every destination either manifest writes, and has fill_stage copy each existing
 * destination into a per-process stage folder, writing rollback.json last.
 * promote_rollback_snapshot renames that stage to "rollback", keeping the former folder aside
 * until the rename succeeded. load_rollback_snapshot_in reads rollback.json under a size cap,
 * parses it and runs check_snapshot, which enforces the same limits the writer keeps.
 */
#include "tracker/rollback/rollback_snapshot.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "base/crash_point.h"
#include "base/sha256.h"
#include "base/utf8.h"
#include "files/capped_read.h"
#include "files/installer_location.h"
#include "files/path_rules.h"
#include "files/remove_path.h"
#include "releases/install_location_rules.h"
#include "releases/manifest_validation.h"
#include "releases/release_identifiers.h"
#include "tracker/install/file_destinations.h"
#include "tracker/install/stored_manifest.h"
#include "tracker/rollback/rollback_destination.h"

namespace rovendal::tracker {

namespace {

using platform::WinPath;

// Any failure of metadata, not only not_found, counts as absent here.
bool exists(platform::FileSystem& files, const WinPath& path) {
  return files.metadata(path, false).ok();
}

// An existing file of that name is truncated; the bytes are synced before the file is closed.
Result<void> write_new_file(platform::FileSystem& files, const WinPath& path,
                            std::string_view bytes) {
  ROVENDAL_ASSIGN_OR_RETURN(auto file, files.open(path, platform::OpenMode::create_or_truncate));
  ROVENDAL_TRY(file->write_all(bytes));
  ROVENDAL_TRY(file->sync());
  return file->close();
}

// Sizes are compared first, so strings of different length are never lowercased.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lowercase(a) == ascii_lowercase(b);
}

// Both maps are keyed by path_compare_key, so destinations that differ only in spelling merge into
// one entry.
struct PlannedDestinations {
  std::map<std::string, std::string> expected_checksums;  // key -> checksum of the installed file
  std::map<std::string, WinPath> paths;                   // key -> destination, sorted by key
};

// Example: previous writes a.dll and b.dll, next writes b.dll and c.dll; paths then holds a, b and
// c, expected_checksums only a and b. A destination named by both keeps next's spelling, since
// next's loop runs last. The result must hold 1 to kMaxRollbackEntries destinations.
Result<PlannedDestinations> plan_destinations(const ManifestResponse& previous,
                                              const ManifestResponse& next,
                                              const std::vector<GameLocation>& locations) {
  PlannedDestinations plan;
  for (const ManifestFile& file : previous.platforms.windows.files) {
    ROVENDAL_ASSIGN_OR_RETURN(const std::vector<WinPath> destinations,
                              file_destinations(file, locations));
    for (const WinPath& destination : destinations) {
      const std::string key = path_compare_key(destination.text());
      // When two files of the previous manifest map to one destination, the later file's checksum
      // is kept.
      plan.expected_checksums[key] = file.checksum;
      plan.paths.insert_or_assign(key, destination);
    }
  }
  for (const ManifestFile& file : next.platforms.windows.files) {
    ROVENDAL_ASSIGN_OR_RETURN(const std::vector<WinPath> destinations,
                              file_destinations(file, locations));
    for (const WinPath& destination : destinations)
      plan.paths.insert_or_assign(path_compare_key(destination.text()), destination);
  }
  if (plan.paths.empty() || plan.paths.size() > kMaxRollbackEntries)
    return Error("Rollback snapshot contains an invalid number of files");
  return plan;
}

// Copies one destination into the stage folder, or records it as absent. Only a missing entry is
// absent: a file that cannot be examined fails the snapshot, so a restore never deletes what it
// could not read.
Result<RollbackEntry> back_up_destination(platform::FileSystem& files, const WinPath& stage,
                                          const WinPath& destination, std::size_t index,
                                          const PlannedDestinations& plan, std::uint64_t& total) {
  // Destinations end up as text in rollback.json, so invalid UTF-8 is refused up front.
  if (!is_valid_utf8(destination.text()))
    return not_unicode_error("Rollback destination", utf8_lossy(destination.text()));
  // Validation runs on the display form, the same string stored in the entry and validated again
  // by check_snapshot and at restore.
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath validated,
                            validate_rollback_destination(files, display_path(destination.text())));
  const std::string shown = display_path(validated.text());
  auto entry = files.metadata(validated, false);
  // Only not_found makes an entry absent; any other failure aborts the snapshot.
  if (!entry.ok()) {
    if (entry.error().kind() != ErrorKind::not_found)
      return std::move(entry).error();
    return RollbackEntry{shown, std::nullopt, std::nullopt, 0};
  }
  // Something is there. Only a plain file is backed up: a link, junction or placeholder at the
  // name is never followed (its target would be copied into the snapshot and later put back as a
  // file), and a dangling link is not "absent" either.
  if (entry->is_reparse_point || entry->type != platform::EntryType::file)
    return Error("Rollback destination cannot be read: " + utf8_lossy(validated.text()));
  ROVENDAL_ASSIGN_OR_RETURN(
      const std::string bytes,
      read_file_capped(files, validated, kMaxRollbackFileSize, LinkHandling::refuse));
  // total is shared across all calls of one fill_stage, so the 2 GiB cap covers the whole
  // snapshot, checked after each file.
  total += bytes.size();
  if (total > kMaxRollbackTotalSize)
    return Error("Rollback snapshot exceeds the allowed size");
  // Index 7 gives "file-0007.bin"; with at most 200 entries four digits always suffice.
  const std::string backup_name = fmt::format("file-{:04}.bin", index);
  const std::string digest = sha256_hex(bytes);
  // Only destinations the previous manifest wrote have an expected checksum; a file named only by
  // the next manifest is backed up as found.
  const auto expected = plan.expected_checksums.find(path_compare_key(validated.text()));
  if (expected != plan.expected_checksums.end() &&
      !equals_ignoring_ascii_case(digest, expected->second))
    return Error(
        "Installed file cannot be safely snapshotted because its checksum is unexpected: " +
        utf8_lossy(validated.text()));
  ROVENDAL_TRY(write_new_file(files, stage.join(backup_name), bytes));
  crash_point("snapshot.after_backup");
  return RollbackEntry{shown, backup_name, digest, bytes.size()};
}

Result<void> fill_stage(platform::Machine& machine, const WinPath& stage,
                        const InstalledMetadata& installed, const ManifestResponse& previous,
                        const ManifestResponse& next, const PlannedDestinations& plan) {
  platform::FileSystem& files = machine.files();
  // The snapshot restores the installed release with its previous manifest, and records next as
  // the release it replaces.
  RollbackSnapshot snapshot;
  snapshot.version = installed.version;
  snapshot.branch = installed.branch;
  snapshot.replaced_version = next.version;
  snapshot.replaced_branch = next.branch;
  snapshot.replaced_build_id = next.build_id;
  snapshot.manifest = previous;
  std::uint64_t total = 0;
  std::size_t index = 0;
  // plan.paths is a std::map, so entries and backup numbers follow key order.
  for (const auto& [key, destination] : plan.paths) {
    ROVENDAL_ASSIGN_OR_RETURN(RollbackEntry entry,
                              back_up_destination(files, stage, destination, index, plan, total));
    snapshot.files.push_back(std::move(entry));
    ++index;
  }
  // rollback.json is written after every backup: a folder without it loads as holding no snapshot,
  // so a stage cut off while copying is never taken for one.
  ROVENDAL_TRY(
      write_new_file(files, stage.join(kRollbackFileName), serialize_rollback_snapshot(snapshot)));
  crash_point("snapshot.after_metadata");
  return success();
}

bool is_branch_code(std::string_view branch) {
  // Accepts 1 to 64 ASCII letters, digits, '_' or '-': "beta-2" passes, "" and "beta 2" fail.
  if (branch.empty() || branch.size() > 64)
    return false;
  return std::all_of(branch.begin(), branch.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

bool is_hex_checksum(std::string_view text) {
  // 64 hex digits in either case, the length of a SHA-256 digest in hex.
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

Result<void> check_entry(const RollbackEntry& entry, std::uint64_t& total) {
  // An absent entry must carry neither size nor checksum; a backed-up one needs both, with a size
  // above zero.
  if (!entry.backup_file) {
    if (entry.size != 0 || entry.checksum)
      return Error("Rollback file metadata is inconsistent");
    return success();
  }
  if (entry.size == 0 || !entry.checksum)
    return Error("Rollback file metadata is inconsistent");
  ROVENDAL_TRY(validate_manifest_filename(*entry.backup_file));
  if (!is_hex_checksum(*entry.checksum))
    return Error("Rollback checksum is invalid");
  // The sum is unsigned, so a result smaller than total means it wrapped past 2^64.
  if (total + entry.size < total)
    return Error("Rollback size overflow");
  total += entry.size;
  if (entry.size > kMaxRollbackFileSize || total > kMaxRollbackTotalSize)
    return Error("Rollback snapshot exceeds the allowed size");
  return success();
}

Result<void> check_snapshot(platform::Machine& machine, const NetworkConfig& config,
                            const RollbackSnapshot& snapshot) {
  // Only schema 1 is read, with 1 to kMaxRollbackEntries entries, the same range plan_destinations
  // allows.
  if (snapshot.schema_version != 1 || snapshot.files.empty() ||
      snapshot.files.size() > kMaxRollbackEntries)
    return Error("Rollback metadata is invalid");
  // The manifest must belong to snapshot.version and snapshot.branch, so the restored state agrees
  // with itself.
  ROVENDAL_TRY(validate_stored_manifest(config, snapshot.manifest, snapshot.version));
  if (snapshot.manifest.branch != snapshot.branch)
    return Error("Rollback manifest branch does not match its metadata");
  ROVENDAL_TRY(validate_release_version(snapshot.replaced_version));
  if (!is_branch_code(snapshot.replaced_branch))
    return Error("Rollback replacement branch is invalid");
  std::vector<std::string> keys;
  std::uint64_t total = 0;
  for (const RollbackEntry& entry : snapshot.files) {
    ROVENDAL_ASSIGN_OR_RETURN(const WinPath validated,
                              validate_rollback_destination(machine.files(), entry.destination));
    const std::string key = path_compare_key(validated.text());
    // Destinations are compared by path_compare_key after validation, so two spellings of one file
    // count as duplicates.
    if (std::find(keys.begin(), keys.end(), key) != keys.end())
      return Error("Rollback metadata contains duplicate destinations");
    keys.push_back(key);
    ROVENDAL_TRY(check_entry(entry, total));
  }
  return success();
}

}  // namespace

std::string rollback_stage_name(std::uint32_t process_id) {
  // Process id 1234 gives ".rollback-stage-1234", so concurrent processes never share a stage.
  return ".rollback-stage-" + std::to_string(process_id);
}

std::string rollback_previous_name(std::uint32_t process_id) {
  return ".rollback-previous-" + std::to_string(process_id);
}

Result<WinPath> rollback_folder(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath state_dir, installer_state_dir(machine));
  return state_dir.join(kRollbackFolderName);
}

Result<WinPath> create_rollback_snapshot(platform::Machine& machine, const NetworkConfig& config,
                                         const InstalledMetadata& installed,
                                         const ManifestResponse& previous,
                                         const ManifestResponse& next,
                                         const std::vector<GameLocation>& locations) {
  // The installed release's manifest may have been recorded under another file-store address.
  ROVENDAL_TRY(validate_stored_manifest(config, previous, installed.version));
  if (previous.branch != installed.branch)
    return Error("Installed manifest branch does not match the installed release");
  // Unlike previous, next must validate against the configured file_store_url.
  ROVENDAL_TRY(validate_release_manifest(config.file_store_url, next, next.version));
  platform::FileSystem& files = machine.files();
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath state_dir, installer_state_dir(machine));
  ROVENDAL_TRY(files.create_directories(state_dir));
  const WinPath stage =
      state_dir.join(rollback_stage_name(machine.processes().current_process_id()));
  // A stage left by an earlier run with the same process id is removed first.
  if (exists(files, stage))
    ROVENDAL_TRY(remove_path(files, stage));
  ROVENDAL_TRY(files.create_directory(stage));
  auto filled = [&]() -> Result<void> {
    ROVENDAL_ASSIGN_OR_RETURN(const PlannedDestinations plan,
                              plan_destinations(previous, next, locations));
    return fill_stage(machine, stage, installed, previous, next, plan);
  }();
  // On failure the partial stage is removed, ignoring any removal error, and the original error is
  // returned.
  if (!filled.ok()) {
    (void)remove_path(files, stage);
    return std::move(filled).error();
  }
  return stage;
}

Result<void> promote_rollback_snapshot(platform::Machine& machine, const WinPath& stage_folder) {
  platform::FileSystem& files = machine.files();
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath state_dir, installer_state_dir(machine));
  const WinPath target = state_dir.join(kRollbackFolderName);
  const WinPath previous =
      state_dir.join(rollback_previous_name(machine.processes().current_process_id()));
  // A leftover aside-folder of this process id is cleared so the rename below has a free name.
  if (exists(files, previous))
    ROVENDAL_TRY(remove_path(files, previous));
  if (exists(files, target)) {
    ROVENDAL_TRY(files.rename(target, previous));
    crash_point("snapshot.after_previous_moved");
  }
  auto moved = files.rename(stage_folder, target);
  if (!moved.ok()) {
    // The former snapshot is moved back so a failed promotion keeps "rollback" as it was; a
    // failure of that move is ignored.
    if (exists(files, previous))
      (void)files.rename(previous, target);
    return moved;
  }
  crash_point("snapshot.after_promote");
  // The new snapshot is in place; a former one that cannot be deleted now goes with the next
  // clean-up.
  (void)remove_path(files, previous);
  return success();
}

Result<std::optional<RollbackSnapshot>> load_rollback_snapshot_in(platform::Machine& machine,
                                                                  const NetworkConfig& config,
                                                                  const WinPath& folder) {
  const WinPath path = folder.join(kRollbackFileName);
  // Any failure to get rollback.json's metadata means no snapshot, not an error.
  if (!machine.files().metadata(path, true).ok())
    return std::optional<RollbackSnapshot>();
  ROVENDAL_ASSIGN_OR_RETURN(const std::string text,
                            read_text_file_capped(machine.files(), path, kRollbackMetadataCap));
  ROVENDAL_ASSIGN_OR_RETURN(RollbackSnapshot snapshot, parse_rollback_snapshot(text));
  // A file that parses but fails check_snapshot is an error, not an empty answer.
  ROVENDAL_TRY(check_snapshot(machine, config, snapshot));
  return std::optional<RollbackSnapshot>(std::move(snapshot));
}

Result<std::optional<RollbackSnapshot>> load_rollback_snapshot(platform::Machine& machine,
                                                               const NetworkConfig& config) {
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath folder, rollback_folder(machine));
  return load_rollback_snapshot_in(machine, config, folder);
}

}  // namespace rovendal::tracker
