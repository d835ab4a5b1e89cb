/*
 * Deletes the rovendal_jobs folder from each selected game location and returns how many were
 * removed. delete_stored_job_data takes the update lock, refuses while a game runs, resolves the
 * locations from the detected game paths and hands them to remove_stored_jobs. Every failure
 * except the running-game refusal is logged, and the logged text is returned.
 */
#include "tracker/uninstall/stored_jobs.h"

#include "files/remove_path.h"
#include "services/error_log.h"
#include "tracker/games/game_locations.h"
#include "tracker/games/game_paths.h"
#include "tracker/install/change_guards.h"

namespace rovendal::tracker {

namespace {

constexpr std::string_view kCleanupContext = "delete stored job data";

Error logged(platform::Machine& machine, std::string_view context, const Error& error) {
  return Error(services::log_error(machine, context, error));
}

}  // namespace

Result<std::uint64_t> remove_stored_jobs(platform::FileSystem& files,
                                         const std::vector<GameLocation>& locations) {
  std::uint64_t removed = 0;
  for (const GameLocation& location : locations) {
    const platform::WinPath jobs = location.path.join("rovendal_jobs");
    // Missing folders are skipped without counting. Example: two locations where only one has
    // rovendal_jobs gives 1.
    if (!files.metadata(jobs, false).ok())
      continue;
    // A failure returns at once, so no count is reported for folders already removed.
    ROVENDAL_TRY(remove_path(files, jobs));
    ++removed;
  }
  return removed;
}

Result<std::uint64_t> delete_stored_job_data(platform::Machine& machine) {
  auto lock = take_update_lock(
      machine,
      "Another Rovendal install, update, rollback, uninstall, or cleanup is already running");
  if (!lock.ok()) {
    // A busy lock is logged under the cleanup context itself; any other lock failure gets its own
    // context.
    const bool busy = lock.error().kind() == ErrorKind::lock_busy;
    return logged(machine, busy ? kCleanupContext : "lock stored-job cleanup", lock.error());
  }
  ROVENDAL_TRY(refuse_while_running(machine, "Stored jobs cannot be deleted while running"));
  // Paths are detected only after the lock is held and the running check has passed.
  const DetectedGamePaths folders = detect_game_paths(machine);
  auto locations = selected_game_locations(machine.files(), folders.ets2, folders.ats);
  if (!locations.ok())
    return logged(machine, "resolve stored-job locations", locations.error());
  auto removed = remove_stored_jobs(machine.files(), *locations);
  if (!removed.ok())
    return logged(machine, kCleanupContext, removed.error());
  return removed;
}

}  // namespace rovendal::tracker
