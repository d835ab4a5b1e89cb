#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/critical_sections.h"
#include "base/http_client.h"
#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "releases/manifest_records.h"
#include "tracker/games/game_location.h"
#include "tracker/install/download_pipeline.h"
#include "tracker/install/installed_release.h"

namespace rovendal::tracker {

// The one sequence that replaces the installed release, shared by the install command and the
// background update. Under the operation lock it finishes a change that a crash cut off, lets the
// caller choose the release and the game folders, downloads and verifies every file into this
// run's batch folder, refuses while a game or the tracker runs, snapshots the installed release,
// replaces all files at once and finalises (restoring the snapshot when that fails). Where the two
// callers differ, the policy below says so; nothing else differs.

// What the change runs with besides the policy.
struct ReleaseChangeEnvironment {
  platform::Machine& machine;
  const NetworkConfig& config;
  CriticalSections* sections = nullptr;  // may be null (tools, tests, --background)
  ProgressReporter progress;             // may be empty: no "install_progress" events
  // When set, a failure is written to the error log under this label while the lock is still
  // held, and the answer is the text the log gives back.
  std::optional<std::string> log_label;
};

// The finalisation that ends the change: the install command's own (the plugin registered with the
// games chosen, the logon task kept in step; "Installation finalization failed ...") or the
// background update's (the plugin re-registered only where a game's "Plugins" key exists, the
// logon task left alone; "Update finalization failed ...").
enum class ReleaseChangeFinalization { install, update };

// When the installed release is snapshotted before it is replaced.
enum class ReleaseSnapshotRule {
  when_release_differs,  // only when another version or branch replaces it (not for a repair)
  always,                // before every change of an installed release
};

// When "C:\Rovendal" and its logs folder are made sure of.
enum class TrackerFolderStep {
  before_choosing_release,  // right after the recovery, before anything is asked of the network
  after_choosing_release,   // between choosing the release and choosing the game folders
};

struct ReleaseChangePolicy {
  // The text of the error when a live process holds the operation lock, and whether that ends the
  // run quietly (a success that changed nothing) instead.
  std::string_view lock_busy_message;
  bool stop_quietly_when_lock_busy = false;
  // Ends the run quietly, under the lock and before the recovery, when the installer's automatic
  // updates are off.
  bool only_with_automatic_updates = false;
  // Ends the run quietly when no release is installed (read after the recovery).
  bool only_over_installed_release = false;
  TrackerFolderStep tracker_folder = TrackerFolderStep::before_choosing_release;
  // "{running_refusal}: {names}" while a game or the tracker runs: the recovery refuses with it,
  // and so does the change after the downloads and again right before the replacement.
  std::string_view running_refusal;
  // Refuses once more before the first download.
  bool refuse_before_downloads = false;
  ReleaseSnapshotRule snapshot = ReleaseSnapshotRule::when_release_differs;
  ReleaseChangeFinalization finalization = ReleaseChangeFinalization::install;
  // The crash points passed once every download is verified and once the snapshot is staged.
  std::string_view after_downloads_crash_point;
  std::string_view after_snapshot_crash_point;
};

// The game folders the change installs into, and the folders the install command was given (its
// finalisation registers the plugin with exactly those games; none for the background update).
struct ReleaseChangeFolders {
  std::vector<GameLocation> locations;
  std::optional<std::string> ets2_folder;
  std::optional<std::string> ats_folder;
};

// The caller's part of a change. The release and the game folders are chosen under the lock, once
// an interrupted change is finished, because what is installed may only be read then.
class ReleaseChangeRequest {
 public:
  virtual ~ReleaseChangeRequest() = default;

  // The release to install, given what is installed (nothing when none is); nothing ends the run
  // quietly. `client` serves every request of the run.
  virtual Result<std::optional<ManifestResponse>> choose_release(
      const HttpClient& client, const std::optional<InstalledMetadata>& installed) = 0;

  // The game folders of the change; every folder the change works in inside one of them must
  // still be the very folder checked here.
  virtual Result<ReleaseChangeFolders> choose_game_folders() = 0;

  // Told once the change has succeeded, while the lock is still held.
  virtual void changed(const ManifestResponse& release) { (void)release; }
};

// Carries out one release change as `policy` says. Answers the release now installed, or nothing
// when the run stopped quietly; the batch folder is removed and the lock released however it ends.
Result<std::optional<InstalledMetadata>> run_release_change(ReleaseChangeEnvironment& environment,
                                                            const ReleaseChangePolicy& policy,
                                                            ReleaseChangeRequest& request);

}  // namespace rovendal::tracker
