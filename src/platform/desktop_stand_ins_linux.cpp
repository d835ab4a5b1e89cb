#include "platform/desktop_stand_ins.h"

#include "platform/host_spawn.h"
#include "platform/name_case.h"

namespace rovendal::platform {

namespace {

constexpr const char* kXdgOpen = "/usr/bin/xdg-open";

// A display counts only when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool has_display(const std::map<std::string, std::string>& environment) {
  for (const auto& [name, value] : environment) {
    if ((name == "DISPLAY" || name == "WAYLAND_DISPLAY") && !value.empty())
      return true;
  }
  return false;
}

// The folder explorer.exe shows for its argument.
WinPath folder_to_show(std::string_view argument) {
  constexpr std::string_view kSelect = "/SELECT,";
  // The prefix passes through name_case_key before the comparison, so "/select,C:\a\b.txt" shows
  // "C:\a".
  if (name_case_key(argument.substr(0, kSelect.size())) == kSelect) {
    const WinPath selected(std::string(argument.substr(kSelect.size())));
    // A selected path without a parent is shown itself.
    return selected.parent().value_or(selected);
  }
  return WinPath(std::string(argument));
}

class ExplorerStandIn final : public StandInProgram {
 public:
  explicit ExplorerStandIn(const EmulatedPaths& paths) : paths_(paths) {}

  Result<ProcessOutcome> run(const StandInRun& run) override {
    // Only the last argument is used.
    if (run.arguments.empty() || !has_display(run.environment))
      return ProcessOutcome{};
    Result<std::string> host = paths_.to_host(folder_to_show(run.arguments.back()));
    if (!host.ok())
      return ProcessOutcome{};  // explorer shows nothing for a path it cannot find
    HostCommand command{kXdgOpen, {*host}, {}, std::nullopt};
    // The run's whole environment is passed to xdg-open, including the display variables it needs.
    for (const auto& [name, value] : run.environment) {
      command.environment.push_back(name + "=" + value);
    }
    // A failed spawn is returned as an error, not hidden like a missing path.
    ROVENDAL_TRY(spawn_host_detached(command));
    return ProcessOutcome{};
  }

 private:
  const EmulatedPaths& paths_;
};

class RecordingStandIn final : public StandInProgram {
 public:
  Result<ProcessOutcome> run(const StandInRun&) override { return ProcessOutcome{}; }
};

}  // namespace

std::shared_ptr<StandInProgram> make_explorer_stand_in(const EmulatedPaths& paths) {
  return std::make_shared<ExplorerStandIn>(paths);
}

std::shared_ptr<StandInProgram> make_recording_stand_in() {
  return std::make_shared<RecordingStandIn>();
}

}  // namespace rovendal::platform
