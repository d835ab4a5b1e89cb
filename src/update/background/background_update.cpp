#include "update/background/background_update.h"

#include <fmt/format.h>

#include "releases/release_resolution.h"
#include "services/error_log.h"
#include "services/toast.h"
#include "tracker/release_change_operation.h"
#include "update/background/game_locations.h"
#include "update/background/release_check.h"
#include "update/background/version_rules.h"

namespace rovendal::update {

namespace {

using tracker::InstalledMetadata;

void announce_major_update(platform::Machine& machine, const LatestRelease& latest) {
  services::show_toast_notification(
      machine, kMajorUpdateTitle,
      fmt::format("Rovendal v{} is available. Open Rovendal Manager to update.", latest.version));
}

void announce_update(platform::Machine& machine, const InstalledMetadata& installed,
                     const LatestRelease& latest, const ManifestResponse& manifest) {
  const std::string_view title = is_feature_update(installed.version, latest.version)
                                     ? kUpdatedWithFeaturesTitle
                                     : kUpdatedTitle;
  services::show_toast_notification(
      machine, title, fmt::format("Rovendal has been updated to v{}", manifest.version));
}

// The background update's change: quiet unless something is wrong, only with automatic updates
// on and over an installed release, the tracker folder prepared once the release is known, asked
// about running games before the downloads as well, a snapshot before every update, and the
// update's own finalisation.
constexpr tracker::ReleaseChangePolicy kBackgroundPolicy{
    .lock_busy_message = "The operation lock is held",
    .stop_quietly_when_lock_busy = true,
    .only_with_automatic_updates = true,
    .only_over_installed_release = true,
    .tracker_folder = tracker::TrackerFolderStep::after_choosing_release,
    .running_refusal = kUpdatePostponed,
    .refuse_before_downloads = true,
    .snapshot = tracker::ReleaseSnapshotRule::always,
    .finalization = tracker::ReleaseChangeFinalization::update,
    .after_downloads_crash_point = "update.after_downloads",
    .after_snapshot_crash_point = "update.after_snapshot",
};

// The newest release of the installed branch, installed into the detected and the saved game
// folders, announced by toast.
class BackgroundUpdateRequest final : public tracker::ReleaseChangeRequest {
 public:
  explicit BackgroundUpdateRequest(const BackgroundUpdateEnvironment& environment)
      : machine_(environment.machine), config_(environment.config) {}

  Result<std::optional<ManifestResponse>> choose_release(
      const HttpClient& client, const std::optional<InstalledMetadata>& installed) override {
    // The policy ends the run before this when nothing is installed.
    installed_ = *installed;
    ROVENDAL_ASSIGN_OR_RETURN(
        const BackgroundTarget target,
        choose_background_target(machine_.registry(), client, config_, installed_));
    switch (target.action) {
      case BackgroundTarget::Action::stay:
        return std::optional<ManifestResponse>();
      case BackgroundTarget::Action::announce_major:
        announce_major_update(machine_, target.latest);
        return std::optional<ManifestResponse>();
      case BackgroundTarget::Action::install:
        break;
    }
    latest_ = target.latest;
    ROVENDAL_ASSIGN_OR_RETURN(
        ManifestResponse release,
        resolve_release(client, config_, latest_.version, installed_.branch, latest_.build_id));
    return release;
  }

  Result<tracker::ReleaseChangeFolders> choose_game_folders() override {
    ROVENDAL_ASSIGN_OR_RETURN(std::vector<tracker::GameLocation> locations,
                              background_game_locations(machine_));
    return tracker::ReleaseChangeFolders{std::move(locations), std::nullopt, std::nullopt};
  }

  void changed(const ManifestResponse& release) override {
    announce_update(machine_, installed_, latest_, release);
  }

 private:
  platform::Machine& machine_;
  const NetworkConfig& config_;
  InstalledMetadata installed_;
  LatestRelease latest_;
};

}  // namespace

Result<void> run_background_update(const BackgroundUpdateEnvironment& environment) {
  // No progress events, and failures are logged by the caller once the lock is released.
  tracker::ReleaseChangeEnvironment change{environment.machine, environment.config,
                                           environment.sections, nullptr, std::nullopt};
  BackgroundUpdateRequest request(environment);
  ROVENDAL_TRY(tracker::run_release_change(change, kBackgroundPolicy, request));
  return success();
}

void background_update_task(const BackgroundUpdateEnvironment& environment) {
  Result<void> outcome = run_background_update(environment);
  if (!outcome.ok())
    (void)services::log_error(environment.machine, kBackgroundUpdateLabel, outcome.error());
}

}  // namespace rovendal::update
