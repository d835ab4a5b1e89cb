/*
 * Adapts the tracker's uninstall and logon-task functions to the services::StartupServices
 * interface that the process entry calls. The object keeps references to the machine and the
 * network config, so both must outlive it. The background update only logs a not-available error.
 * The pending-installer-update pair reports nothing pending and clears nothing.
 */
#include "tracker/startup/tracker_startup_services.h"

#include "services/error_log.h"
#include "services/not_available.h"
#include "tracker/startup/startup_registration.h"
#include "tracker/uninstall/uninstall.h"

namespace rovendal::tracker {

namespace {

class TrackerStartupServices final : public services::StartupServices {
 public:
  TrackerStartupServices(platform::Machine& machine, const NetworkConfig& config)
      : machine_(machine), config_(config) {}

  // The command-line uninstall passes no game folders.
  Result<void> uninstall_tracker() override {
    // With no folders given, uninstall_tracker falls back to each game's Steam folder and to the
    // saved install locations.
    return tracker::uninstall_tracker(machine_, config_, std::nullopt, std::nullopt);
  }

  Result<void> set_startup_registration(bool register_task) override {
    return tracker::set_startup_registration(machine_, register_task);
  }

  void background_update_task(Tasks&) override {
    // Nothing is returned to the caller, so this failure only reaches the error log.
    services::log_error(machine_, "background Rovendal update",
                        services::not_available("The background update"));
  }

  Result<bool> has_pending_installer_update() override { return false; }
  Result<void> clear_pending_installer_update() override { return success(); }

 private:
  platform::Machine& machine_;
  const NetworkConfig& config_;
};

}  // namespace

std::unique_ptr<services::StartupServices> make_tracker_startup_services(
    platform::Machine& machine, const NetworkConfig& config) {
  return std::make_unique<TrackerStartupServices>(machine, config);
}

}  // namespace rovendal::tracker
