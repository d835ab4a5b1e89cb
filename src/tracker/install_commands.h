#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/critical_sections.h"
#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "services/event_sink.h"
#include "tracker/install/download_pipeline.h"
#include "tracker/install/install_release.h"
#include "tracker/install/installed_release.h"
#include "tracker/rollback/rollback_records.h"

// The bodies of the tracker's install-side commands, for the dispatcher and the command-line
// modes. A failed Result carries the exact text the page is answered with (already logged where
// the command logs).
namespace rovendal::tracker {

// Sends each progress report to the page as the "install_progress" event (compact JSON).
ProgressReporter install_progress_events(services::EventSink& events);

// "install" (a task): installs, repairs or replaces the tracker. Failures are logged under
// "install Rovendal" and answered "{message} (logged to {log})".
Result<InstalledMetadata> install_command(platform::Machine& machine, const NetworkConfig& config,
                                          CriticalSections* sections, ProgressReporter progress,
                                          const InstallRequest& request);

// "read_installed_metadata": the installed release, or null. Never fails.
std::optional<InstalledMetadata> read_installed_metadata_command(platform::Machine& machine,
                                                                 const NetworkConfig& config);

// "rollback": restores the snapshot; refusals for the lock and a running game are answered bare,
// other failures logged under "rollback Rovendal".
Result<InstalledMetadata> rollback_command(platform::Machine& machine, const NetworkConfig& config,
                                           CriticalSections* sections);

// "get_rollback_info": the restorable snapshot, or null (also when it cannot be read).
std::optional<RollbackInfo> get_rollback_info_command(platform::Machine& machine,
                                                      const NetworkConfig& config);

// "uninstall": removes the tracker; failures logged under "uninstall Rovendal".
Result<void> uninstall_command(platform::Machine& machine, const NetworkConfig& config,
                               const std::optional<std::string>& ets2_path,
                               const std::optional<std::string>& ats_path);

// "detect_v1_installation". Never fails.
bool detect_v1_installation_command(platform::Machine& machine);

// "remove_v1_installation": answers null or the (logged, where the step logs) failure text.
Result<void> remove_v1_installation_command(platform::Machine& machine);

// "delete_stored_job_data": the number of stored-job folders removed.
Result<std::uint64_t> delete_stored_job_data_command(platform::Machine& machine);

}  // namespace rovendal::tracker
