/*
 * Holds two checks made before installed files change: taking the update lock, and refusing while
 * anything listed by games_running runs.
 */
#include "tracker/install/change_guards.h"

#include <fmt/format.h>

#include "tracker/games/running_games.h"

namespace rovendal::tracker {

Result<OperationLock> take_update_lock(platform::Machine& machine, std::string_view busy_message) {
  auto lock = acquire_operation_lock(machine, platform::WinPath(std::string(kUpdateLockPath)));
  // Only lock_busy is reworded with the caller's message; other failures pass through unchanged.
  if (!lock.ok() && lock.error().kind() == ErrorKind::lock_busy)
    return Error(std::string(busy_message), ErrorKind::lock_busy);
  return lock;
}

Result<void> refuse_while_running(platform::Machine& machine, std::string_view prefix) {
  const std::vector<std::string> running = games_running(machine.processes());
  // An empty list succeeds.
  if (running.empty())
    return success();
  return Error(fmt::format("{}: {}", prefix, fmt::join(running, ", ")));
}

}  // namespace rovendal::tracker
