#include "base/crash_point.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/abrupt_exit.h"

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

#if defined(ROVENDAL_TESTING)

// ROVENDAL_CRASH_AT, read once: the point's name and on which pass (from 1) to end the process.
struct CrashPlan {
  std::string name;
  long pass = 1;
};

std::optional<CrashPlan> read_crash_plan() {
  const char* text = std::getenv("ROVENDAL_CRASH_AT");
  if (text == nullptr || *text == '\0')
    return std::nullopt;
  CrashPlan plan;
  const std::string_view value = text;
  const std::size_t colon = value.rfind(':');
  plan.name = std::string(value.substr(0, colon));
  if (colon != std::string_view::npos) {
    const std::string count(value.substr(colon + 1));
    char* end = nullptr;
    plan.pass = std::strtol(count.c_str(), &end, 10);
    if (end == count.c_str() || *end != '\0' || plan.pass < 1)
      plan.pass = 1;
  }
  return plan;
}

struct CrashState {
  std::mutex mutex;
  std::optional<CrashPlan> plan = read_crash_plan();
  long passes = 0;
};

CrashState& crash_state() {
  static CrashState state;  // thread-safe initialisation; the environment is read here, once
  return state;
}

#endif

}  // namespace

#if defined(ROVENDAL_TESTING)

void crash_point(std::string_view name) {
  CrashState& state = crash_state();
  if (!state.plan || state.plan->name != name)
    return;
  std::lock_guard lock(state.mutex);
  if (++state.passes < state.plan->pass)
    return;
  end_process_as_if_killed();
}

#endif

const std::vector<std::string_view>& all_crash_points() {
  return kCrashPoints;
}

}  // namespace rovendal
