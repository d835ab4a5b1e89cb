#include "tracker/install/install_release.h"

#include <fmt/format.h>

#include <set>

#include "base/crash_point.h"
#include "base/http_client.h"
#include "files/operation_lock.h"
#include "files/path_rules.h"
#include "files/remove_path.h"
#include "files/reparse_guard.h"
#include "releases/install_location_rules.h"
#include "releases/release_resolution.h"
#include "services/error_log.h"
#include "tracker/games/game_locations.h"
#include "tracker/games/installed_locations.h"
#include "tracker/install/change_guards.h"
#include "tracker/install/change_recovery.h"
#include "tracker/install/file_destinations.h"
#include "tracker/install/install_root_guard.h"
#include "tracker/install/installed_release_source.h"
#include "tracker/install/release_change.h"
#include "tracker/rollback/rollback_snapshot.h"

namespace rovendal::tracker {

namespace {

using platform::WinPath;

// Removes the batch folder when the install ends, however it ends.
class BatchFolder {
 public:
  explicit BatchFolder(platform::FileSystem& files) : files_(files) {}
  ~BatchFolder() { remove(); }
  BatchFolder(const BatchFolder&) = delete;
  BatchFolder& operator=(const BatchFolder&) = delete;
  void set(WinPath path) {
    path_ = std::move(path);
    is_set_ = true;
  }
  void remove() {
    if (is_set_)
      (void)remove_path(files_, path_);
    is_set_ = false;
  }

 private:
  platform::FileSystem& files_;
  // A plain value and flag rather than an optional: g++ 12 mistakes the optional's destruction
  // after remove() for a read of an uninitialised string.
  WinPath path_;
  bool is_set_ = false;
};

// The failure as the caller answers it: logged under the environment's label when it has one,
// while the lock is still held.
Error answer_failure(InstallEnvironment& environment, const Error& error) {
  if (!environment.log_label)
    return error;
  return Error(services::log_error(environment.machine, *environment.log_label, error));
}

Result<void> prepare_tracker_folder(platform::FileSystem& files) {
  const WinPath root{std::string(kTrackerFolder)};
  ROVENDAL_TRY(ensure_no_reparse_points(files, root));
  ROVENDAL_TRY(files.create_directories(root));
  ROVENDAL_TRY(ensure_no_reparse_points(files, root));
  return files.create_directories(WinPath(std::string(kTrackerLogsFolder)));
}

constexpr std::string_view kStoppedWhileRunning = "Installation stopped while running";

std::uint64_t total_declared_size(const ManifestResponse& manifest) {
  std::uint64_t total = 0;
  for (const ManifestFile& file : manifest.platforms.windows.files)
    total += file.size;
  return total;
}

// Downloads every file into the batch folder and plans one copy per destination.
Result<std::vector<PendingReplacement>> download_all(InstallEnvironment& environment,
                                                     const HttpClient& client,
                                                     const ManifestResponse& manifest,
                                                     const std::vector<GameLocation>& locations,
                                                     const WinPath& batch) {
  const std::vector<ManifestFile>& files = manifest.platforms.windows.files;
  DownloadPosition position{0, files.size(), 0, total_declared_size(manifest)};
  const ProgressReporter* progress = environment.progress ? &environment.progress : nullptr;
  std::vector<PendingReplacement> copies;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const ManifestFile& file = files[index];
    const WinPath staged = batch.join(staged_file_name(index, file.filename));
    position.index = index;
    ROVENDAL_TRY(download_release_file(client, environment.config, environment.machine.files(),
                                       manifest, file, staged, progress, position));
    ROVENDAL_ASSIGN_OR_RETURN(const std::vector<WinPath> destinations,
                              file_destinations(file, locations));
    for (const WinPath& destination : destinations)
      copies.push_back({destination.text(), staged.text(), file.size, file.checksum});
    position.done_bytes += file.size;
  }
  return copies;
}

// The previous release's destinations that the new release does not overwrite.
Result<void> add_removals(const ManifestResponse& previous,
                          const std::vector<GameLocation>& locations,
                          std::vector<PendingReplacement>& replacements) {
  std::set<std::string> keys;
  for (const PendingReplacement& replacement : replacements)
    keys.insert(path_compare_key(replacement.destination));
  ROVENDAL_ASSIGN_OR_RETURN(const std::vector<WinPath> old_destinations,
                            manifest_destinations(previous, locations));
  for (const WinPath& destination : old_destinations) {
    if (keys.insert(path_compare_key(destination.text())).second)
      replacements.push_back({destination.text(), std::nullopt, 0, ""});
  }
  return success();
}

bool needs_snapshot(const std::optional<InstalledMetadata>& installed,
                    const ManifestResponse& manifest) {
  return installed &&
         (installed->version != manifest.version || installed->branch != manifest.branch);
}

Result<InstalledMetadata> install_locked(InstallEnvironment& environment,
                                         const InstallRequest& request, BatchFolder& batch_folder) {
  platform::Machine& machine = environment.machine;
  const NetworkConfig& config = environment.config;
  ROVENDAL_TRY(
      recover_interrupted_change(machine, config, environment.sections, kStoppedWhileRunning));
  ROVENDAL_TRY(prepare_tracker_folder(machine.files()));
  ROVENDAL_ASSIGN_OR_RETURN(const HttpClient client, HttpClient::build(config));
  const std::optional<InstalledMetadata> installed = read_installed_metadata(machine, config);
  ROVENDAL_ASSIGN_OR_RETURN(
      ManifestResponse manifest,
      resolve_release(client, config, request.version, request.branch, request.build_id));
  ROVENDAL_ASSIGN_OR_RETURN(
      const std::vector<GameLocation> chosen,
      selected_game_locations(machine.files(), request.ets2_path, request.ats_path));
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<GameLocation> saved, read_installed_locations(machine));
  ROVENDAL_ASSIGN_OR_RETURN(const std::vector<GameLocation> locations,
                            merge_game_locations(std::move(saved), chosen));
  // The game folders are used long after they were checked: every folder the change works in
  // inside one of them must still be the very folder checked here.
  const GameFolderPins pinned(machine.files(), locations);
  ROVENDAL_ASSIGN_OR_RETURN(const WinPath batch, prepare_download_batch(machine));
  batch_folder.set(batch);
  ROVENDAL_ASSIGN_OR_RETURN(std::vector<PendingReplacement> replacements,
                            download_all(environment, client, manifest, locations, batch));
  crash_point("install.after_downloads");
  ROVENDAL_TRY(refuse_while_running(machine, kStoppedWhileRunning));

  PendingChange change;
  change.manifest = manifest;
  change.locations = locations;
  change.ets2_folder = request.ets2_path;
  change.ats_folder = request.ats_path;
  if (needs_snapshot(installed, manifest)) {
    ROVENDAL_ASSIGN_OR_RETURN(const ManifestResponse previous,
                              resolve_installed_release(machine, client, config, *installed));
    ROVENDAL_ASSIGN_OR_RETURN(
        const WinPath stage,
        create_rollback_snapshot(machine, config, *installed, previous, manifest, locations));
    crash_point("install.after_snapshot");
    change.snapshot_folder = stage.text();
    auto removals = add_removals(previous, locations, replacements);
    if (!removals.ok()) {
      (void)remove_path(machine.files(), stage);
      return std::move(removals).error();
    }
  }
  change.replacements = std::move(replacements);
  // Asked again right before anything is replaced: the snapshot may have taken a while.
  auto still_idle = refuse_while_running(machine, kStoppedWhileRunning);
  auto carried = still_idle.ok() ? carry_out_release_change(machine, config, environment.sections,
                                                            change, &pinned)
                                 : still_idle;
  if (!carried.ok()) {
    // A snapshot that guarded nothing is dropped; the earlier one stays the user's snapshot.
    auto pending = read_pending_change(machine);
    const bool unfinished = pending.ok() && pending->has_value();
    if (change.snapshot_folder && !unfinished)
      (void)remove_path(machine.files(), WinPath(*change.snapshot_folder));
    return std::move(carried).error();
  }
  return InstalledMetadata{manifest.version, manifest.branch, manifest.build_id};
}

}  // namespace

Result<InstalledMetadata> install_release(InstallEnvironment& environment,
                                          const InstallRequest& request) {
  auto lock = take_update_lock(environment.machine,
                               "Another Rovendal install or update is already running");
  if (!lock.ok())
    return answer_failure(environment, lock.error());
  BatchFolder batch_folder(environment.machine.files());
  auto installed = install_locked(environment, request, batch_folder);
  batch_folder.remove();
  if (!installed.ok())
    return answer_failure(environment, installed.error());
  return installed;
}

}  // namespace rovendal::tracker
