#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/http_client.h"
#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "releases/manifest_records.h"
#include "tracker/games/game_location.h"
#include "tracker/install/change_journal.h"
#include "tracker/install/download_pipeline.h"

namespace rovendal::tracker {

// The steps that the install command and the background update share, in the order they use them.

// Makes sure "C:\Rovendal" and "C:\Rovendal\logs" exist, refusing a reparse point at the tracker
// folder before and after creating it.
Result<void> prepare_tracker_folder(platform::FileSystem& files);

// The run's batch folder, removed when the run ends however it ends (a failed removal is ignored).
class BatchFolderScope {
 public:
  explicit BatchFolderScope(platform::FileSystem& files) : files_(files) {}
  ~BatchFolderScope() { remove(); }
  BatchFolderScope(const BatchFolderScope&) = delete;
  BatchFolderScope& operator=(const BatchFolderScope&) = delete;

  void set(platform::WinPath path) {
    path_ = std::move(path);
    is_set_ = true;
  }
  void remove();

 private:
  platform::FileSystem& files_;
  // A plain value and flag rather than an optional: g++ 12 mistakes the optional's destruction
  // after remove() for a read of an uninitialised string.
  platform::WinPath path_;
  bool is_set_ = false;
};

// Downloads every file of `manifest` into `batch` (staged as "{:03}-{name}"), one after another,
// and plans one copy per destination under `locations`: manifest order, and within a file the
// order of the locations. `progress` may be null (no events).
Result<std::vector<PendingReplacement>> download_release_files(
    platform::Machine& machine, const NetworkConfig& config, const HttpClient& client,
    const ManifestResponse& manifest, const std::vector<GameLocation>& locations,
    const platform::WinPath& batch, const ProgressReporter* progress);

// The comparison keys of the entries' destinations; duplicates collapse.
std::unordered_set<std::string> destination_key_set(
    const std::vector<PendingReplacement>& replacements);

// Adds a removal for each destination of the replaced release (`previous` under `locations`) that
// no entry writes, in the replaced manifest's order.
Result<void> add_removals(const ManifestResponse& previous,
                          const std::vector<GameLocation>& locations,
                          std::vector<PendingReplacement>& replacements);

// After a change failed: its staged snapshot guarded nothing and is dropped, unless the change is
// still recorded as unfinished (its files may be of both releases, and the next run goes back to
// that snapshot). The snapshot in "rollback" is never touched here.
void drop_unused_snapshot(platform::Machine& machine, const PendingChange& change);

}  // namespace rovendal::tracker
