#include "base/crash_point.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/abrupt_exit.h"
#include "base/test_hooks.h"

namespace rovendal {

namespace {

// Every crash point, for `--crash-points`. Add a name here with each new crash_point() call.
const std::vector<std::string_view> kCrashPoints = {
    "lock.after_take",
    "lock.after_write",
    "replace.after_repair",
    "replace.repair_after_restore",
    "replace.after_stage_file",
    "replace.after_stage",
    "replace.after_backup",
    "replace.after_swap",
    "replace.after_swaps",
    "replace.after_backup_removed",
    "download.after_file",
    "install.after_downloads",
    "install.after_snapshot",
    "install.after_record",
    "install.after_files",
    "install.after_finalize",
    "install.after_record_removed",
    "update.after_downloads",
    "update.after_snapshot",
    "snapshot.after_backup",
    "snapshot.after_metadata",
    "snapshot.after_previous_moved",
    "snapshot.after_promote",
    "finalize.after_manifest",
    "finalize.after_locations",
    "finalize.after_release",
    "finalize.after_plugins",
    "finalize.after_startup",
    "restore.after_files",
    "restore.after_state",
    "restore.after_suppress",
    "rollback.after_record",
    "installer_update.pending_temp_created",
    "installer_update.pending_temp_written",
    "installer_update.pending_renamed",
};

struct CrashState {
  std::mutex mutex;
  // Crash points are passed deep in code that has no context to hand the hooks down through, so
  // this one hook is read where it is used: once, from this process's environment.
  std::optional<CrashPlan> plan = read_test_hooks(process_environment_variable).crash_at;
  long passes = 0;
};

CrashState& crash_state() {
  static CrashState state;  // thread-safe initialisation; the environment is read here, once
  return state;
}

}  // namespace

void crash_point_reached(std::string_view name) {
  CrashState& state = crash_state();
  if (!state.plan || state.plan->name != name)
    return;
  std::lock_guard lock(state.mutex);
  if (++state.passes < state.plan->pass)
    return;
  end_process_as_if_killed();
}

const std::vector<std::string_view>& all_crash_points() {
  return kCrashPoints;
}

}  // namespace rovendal
