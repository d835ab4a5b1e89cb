/*
 * Shared steps of a release change. `prepare_tracker_folder` makes the tracker's folders.
 * `download_release_files` stages every manifest file in the batch folder and plans one copy per
 * destination. `add_removals` extends that plan with removals built from the same comparison keys
 * as `destination_key_set`. `BatchFolderScope` clears the batch folder afterwards.
 * `drop_unused_snapshot` runs after a failure and consults the pending-change record to decide
 * whether the staged snapshot can go.
 */
#include "tracker/change/change_steps.h"

#include "files/path_rules.h"
#include "files/remove_path.h"
#include "files/reparse_guard.h"
#include "releases/install_location_rules.h"
#include "tracker/install/file_destinations.h"
#include "tracker/install/installed_release.h"

namespace rovendal::tracker {

namespace {

using platform::WinPath;

// Sums the declared sizes only, so progress totals are known before any byte arrives: sizes 100
// and 250 give 350.
std::uint64_t total_declared_size(const ManifestResponse& manifest) {
  std::uint64_t total = 0;
  for (const ManifestFile& file : manifest.platforms.windows.files)
    total += file.size;
  return total;
}

}  // namespace

Result<void> prepare_tracker_folder(platform::FileSystem& files) {
  const WinPath root{std::string(kTrackerFolder)};
  ROVENDAL_TRY(ensure_no_reparse_points(files, root));
  ROVENDAL_TRY(files.create_directories(root));
  // Checked again after creation, so a reparse point that appeared between the first check and the
  // creation is still refused.
  ROVENDAL_TRY(ensure_no_reparse_points(files, root));
  // The logs folder is made under the root just checked; it gets no reparse check of its own.
  return files.create_directories(WinPath(std::string(kTrackerLogsFolder)));
}

void BatchFolderScope::remove() {
  // A failed removal is ignored and the flag is still cleared, so the destructor after an explicit
  // `remove()` does nothing.
  if (is_set_)
    (void)remove_path(files_, path_);
  is_set_ = false;
}

Result<std::vector<PendingReplacement>> download_release_files(
    platform::Machine& machine, const NetworkConfig& config, const HttpClient& client,
    const ManifestResponse& manifest, const std::vector<GameLocation>& locations,
    const WinPath& batch, const ProgressReporter* progress) {
  const std::vector<ManifestFile>& files = manifest.platforms.windows.files;
  // Starts at file 0 of `files.size()`, with 0 bytes done of the declared total; only the index
  // and done bytes change below.
  DownloadPosition position{0, files.size(), 0, total_declared_size(manifest)};
  std::vector<PendingReplacement> copies;
  PendingSyncs syncs;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const ManifestFile& file = files[index];
    // The index prefix keeps two manifest files with the same name apart: index 2 of "a.dll"
    // stages as "002-a.dll".
    const WinPath staged = batch.join(staged_file_name(index, file.filename));
    position.index = index;
    // The first failed download returns at once; files staged so far stay in the batch folder.
    ROVENDAL_TRY(download_release_file(client, config, machine.files(), manifest, file, staged,
                                       progress, position, syncs));
    ROVENDAL_ASSIGN_OR_RETURN(const std::vector<WinPath> destinations,
                              file_destinations(file, locations));
    for (const WinPath& destination : destinations)
      copies.push_back({destination.text(), staged.text(), file.size, file.checksum});
    // Advanced only after the file and its destinations succeed, so it counts whole files.
    position.done_bytes += file.size;
  }
  // Every staged file is on the disk before the change that names them is recorded.
  ROVENDAL_TRY(syncs.sync_all());
  return copies;
}

std::unordered_set<std::string> destination_key_set(
    const std::vector<PendingReplacement>& replacements) {
  // The entry count is only a bucket hint.
  std::unordered_set<std::string> keys(replacements.size());
  for (const PendingReplacement& replacement : replacements)
    keys.insert(path_compare_key(replacement.destination));
  return keys;
}

Result<void> add_removals(const ManifestResponse& previous,
                          const std::vector<GameLocation>& locations,
                          std::vector<PendingReplacement>& replacements) {
  // Seeded with the new release's destinations so that none of them also gets a removal.
  std::unordered_set<std::string> keys = destination_key_set(replacements);
  ROVENDAL_ASSIGN_OR_RETURN(const std::vector<WinPath> old_destinations,
                            manifest_destinations(previous, locations));
  for (const WinPath& destination : old_destinations) {
    // `insert().second` is false for a destination that is already written or already listed, so a
    // path in both releases stays, and repeated old paths give one removal.
    if (keys.insert(path_compare_key(destination.text())).second)
      replacements.push_back({destination.text(), std::nullopt, 0, ""});
  }
  return success();
}

void drop_unused_snapshot(platform::Machine& machine, const PendingChange& change) {
  if (!change.snapshot_folder)
    return;
  auto pending = read_pending_change(machine);
  // An unreadable record counts as no unfinished change, so the snapshot is then removed.
  const bool unfinished = pending.ok() && pending->has_value();
  if (!unfinished)
    (void)remove_path(machine.files(), WinPath(*change.snapshot_folder));
}

}  // namespace rovendal::tracker
