#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/machine.h"
#include "platform/processes.h"

namespace rovendal::update {

// Set only in the environment of the hand-over process: the staged setup program, the Manager to
// start afterwards, and the process id of the Manager that hands over.
inline constexpr std::string_view kHandOverSetupVariable = "ROVENDAL_UPDATE_SETUP_PATH";
inline constexpr std::string_view kHandOverApplicationVariable = "ROVENDAL_UPDATE_APPLICATION_PATH";
inline constexpr std::string_view kHandOverManagerVariable = "ROVENDAL_UPDATE_MANAGER_PROCESS_ID";

// How long the hand-over waits for the Manager to end before it runs the setup program anyway.
inline constexpr int kHandOverWaitSeconds = 60;

// The switches the hand-over gives the setup program, and those it restarts the Manager with.
inline constexpr std::string_view kSetupSilentSwitch = "/S";
inline constexpr std::string_view kSetupUpdateSwitch = "/UPDATE";
inline constexpr std::string_view kInstallerUpdatedSwitch = "--installer-updated";
inline constexpr std::string_view kInstallerUpdateFailedSwitch = "--installer-update-failed";

// The one-line PowerShell hand-over: reads the three variables (exit 12 when the setup or the
// Manager path is missing or blank), removes them from its own environment, waits (at most
// kHandOverWaitSeconds) for the Manager's process to end, runs the setup program with "/S" and
// "/UPDATE" and waits for it, then starts the Manager with "--installer-updated" when the setup
// ended with 0, else with "--installer-update-failed".
std::string hand_over_script();

platform::ProcessRequest hand_over_request(const platform::WinPath& powershell,
                                           const platform::WinPath& setup,
                                           const platform::WinPath& application,
                                           std::uint32_t manager_process_id);

// What a PowerShell run hands over, when its arguments (without the program name) are exactly a
// hand_over_request's; nothing for any other run. A missing or blank setup or Manager path gives
// a hand-over whose `complete` is false (the script ends with 12 then).
struct HandOver {
  bool complete = false;
  std::string setup;
  std::string application;
  std::optional<std::uint32_t> manager_process_id;
};
std::optional<HandOver> hand_over_of(const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::string>& environment);

// Starts the hidden hand-over for the staged setup program and does not wait for it. Fails with
// the error of registered_installer_executable (nothing is started then) or of the start.
Result<void> launch_silent_installer(platform::Machine& machine, const platform::WinPath& setup);

}  // namespace rovendal::update
