#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace rovendal::platform {

// A task of the emulated Task Scheduler, as schtasks.exe /Create registered it.
struct ScheduledTask {
  std::string name;       // as created, e.g. "Rovendal Background Update"
  std::string schedule;   // /SC, e.g. "ONLOGON"
  std::string delay;      // /DELAY "mmmm:ss", empty when not given
  std::string run_level;  // /RL "LIMITED" or "HIGHEST", empty when not given
  std::string command;    // /TR, exactly as given
};

// The tasks, in "<folder>/tasks.json" ({"tasks":[{...}]} with the fields above), replaced
// atomically under an flock on "<folder>/tasks.lock". Task names compare ignoring case and a
// leading "\" (the root task folder).
class TaskStore {
 public:
  explicit TaskStore(std::string folder) : folder_(std::move(folder)) {}

  Result<std::vector<ScheduledTask>> read() const;
  // Reads, lets `change` edit the list, and writes it back, all under the exclusive lock.
  Result<void> update(const std::function<Result<void>(std::vector<ScheduledTask>&)>& change);

  static bool same_task_name(std::string_view a, std::string_view b);

 private:
  Result<std::vector<ScheduledTask>> read_unlocked() const;

  std::string folder_;
};

}  // namespace rovendal::platform
