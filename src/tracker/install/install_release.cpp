#include "tracker/install/install_release.h"

#include "releases/release_resolution.h"
#include "tracker/games/game_locations.h"
#include "tracker/games/installed_locations.h"

namespace rovendal::tracker {

namespace {

constexpr std::string_view kStoppedWhileRunning = "Installation stopped while running";

// The install command's change: the page's answer to a busy lock, no condition to start, the
// tracker folder prepared before anything is asked of the network, a snapshot only when another
// release is replaced, and its own finalisation.
constexpr ReleaseChangePolicy kInstallPolicy{
    .lock_busy_message = "Another Rovendal install or update is already running",
    .stop_quietly_when_lock_busy = false,
    .only_with_automatic_updates = false,
    .only_over_installed_release = false,
    .tracker_folder = TrackerFolderStep::before_choosing_release,
    .running_refusal = kStoppedWhileRunning,
    .refuse_before_downloads = false,
    .snapshot = ReleaseSnapshotRule::when_release_differs,
    .finalization = ReleaseChangeFinalization::install,
    .after_downloads_crash_point = "install.after_downloads",
    .after_snapshot_crash_point = "install.after_snapshot",
};

// The release and game folders the page asked for; the saved game folders come first.
class InstallCommandRequest final : public ReleaseChangeRequest {
 public:
  InstallCommandRequest(InstallEnvironment& environment, const InstallRequest& request)
      : environment_(environment), request_(request) {}

  Result<std::optional<ManifestResponse>> choose_release(
      const HttpClient& client, const std::optional<InstalledMetadata>&) override {
    ROVENDAL_ASSIGN_OR_RETURN(ManifestResponse release,
                              resolve_release(client, environment_.config, request_.version,
                                              request_.branch, request_.build_id));
    return release;
  }

  Result<ReleaseChangeFolders> choose_game_folders() override {
    platform::Machine& machine = environment_.machine;
    ROVENDAL_ASSIGN_OR_RETURN(
        const std::vector<GameLocation> chosen,
        selected_game_locations(machine.files(), request_.ets2_path, request_.ats_path));
    ROVENDAL_ASSIGN_OR_RETURN(std::vector<GameLocation> saved, read_installed_locations(machine));
    ROVENDAL_ASSIGN_OR_RETURN(std::vector<GameLocation> locations,
                              merge_game_locations(std::move(saved), chosen));
    return ReleaseChangeFolders{std::move(locations), request_.ets2_path, request_.ats_path};
  }

 private:
  InstallEnvironment& environment_;
  const InstallRequest& request_;
};

}  // namespace

Result<InstalledMetadata> install_release(InstallEnvironment& environment,
                                          const InstallRequest& request) {
  InstallCommandRequest install(environment, request);
  ROVENDAL_ASSIGN_OR_RETURN(std::optional<InstalledMetadata> installed,
                            run_release_change(environment, kInstallPolicy, install));
  // The install's policy has no quiet stop and its request always names a release.
  return std::move(installed).value_or(InstalledMetadata{});
}

}  // namespace rovendal::tracker
