/*
 * Thin entry points for the install-related commands, each forwarding to the matching operation
 * with the machine and network config. Install builds an environment carrying the critical
 * sections, progress reporter and a context string. An uninstall failure is logged and replaced by
 * an error built from the log result. A failure to read rollback info turns into nothing.
 */
#include "tracker/install_commands.h"

#include "base/json_writer.h"
#include "services/error_log.h"
#include "tracker/rollback/rollback_restore.h"
#include "tracker/uninstall/first_generation.h"
#include "tracker/uninstall/stored_jobs.h"
#include "tracker/uninstall/uninstall.h"
#include "tracker/user_rollback.h"

namespace rovendal::tracker {

namespace {

constexpr std::string_view kInstallContext = "install Rovendal";
constexpr std::string_view kUninstallContext = "uninstall Rovendal";

}  // namespace

ProgressReporter install_progress_events(services::EventSink& events) {
  // The sink is captured by reference, so it must outlive the returned reporter. Because the
  // reporter always returns success, progress reporting never ends a download.
  return [&events](const InstallProgress& progress) -> Result<void> {
    events.emit("install_progress", write_json(to_json(progress), JsonStyle::compact));
    return success();
  };
}

Result<InstalledMetadata> install_command(platform::Machine& machine, const NetworkConfig& config,
                                          CriticalSections* sections, ProgressReporter progress,
                                          const InstallRequest& request) {
  // The progress reporter is moved into the environment, which install_release receives by
  // reference for the whole install.
  InstallEnvironment environment{machine, config, sections, std::move(progress),
                                 std::string(kInstallContext)};
  return install_release(environment, request);
}

std::optional<InstalledMetadata> read_installed_metadata_command(platform::Machine& machine,
                                                                 const NetworkConfig& config) {
  return read_installed_metadata(machine, config);
}

Result<InstalledMetadata> rollback_command(platform::Machine& machine, const NetworkConfig& config,
                                           CriticalSections* sections) {
  return rollback_to_snapshot(machine, config, sections);
}

std::optional<RollbackInfo> get_rollback_info_command(platform::Machine& machine,
                                                      const NetworkConfig& config) {
  auto info = get_rollback_info(machine, config);
  // A failure to read rollback info is indistinguishable from there being none.
  if (!info.ok())
    return std::nullopt;
  return *info;
}

Result<void> uninstall_command(platform::Machine& machine, const NetworkConfig& config,
                               const std::optional<std::string>& ets2_path,
                               const std::optional<std::string>& ats_path) {
  auto removed = uninstall_tracker(machine, config, ets2_path, ats_path);
  // The original error is passed to log_error with the uninstall context, and the caller receives
  // a new Error built from log_error's return value.
  if (!removed.ok())
    return Error(services::log_error(machine, kUninstallContext, removed.error()));
  return success();
}

bool detect_v1_installation_command(platform::Machine& machine) {
  return detect_v1_installation(machine);
}

Result<void> remove_v1_installation_command(platform::Machine& machine) {
  return remove_v1_installation(machine);
}

Result<std::uint64_t> delete_stored_job_data_command(platform::Machine& machine) {
  return delete_stored_job_data(machine);
}

}  // namespace rovendal::tracker
