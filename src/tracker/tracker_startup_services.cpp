/*
 * A StartupServices implementation over the shell interfaces in which only switching the logon
 * task does real work. Uninstalling answers a not-available error and the background update logs
 * one. The pending installer update is always absent, and clearing it always succeeds. The object
 * keeps a reference to the machine, which must outlive it.
 */
#include "tracker/tracker_startup_services.h"

#include "shell/error_log.h"
#include "shell/not_available.h"
#include "tracker/startup_registration.h"

namespace rovendal::tracker {

namespace {

class TrackerStartupServices final : public shell::StartupServices {
 public:
  explicit TrackerStartupServices(platform::Machine& machine) : machine_(machine) {}

  Result<void> uninstall_tracker() override {
    return shell::not_available("Uninstalling the tracker");
  }

  Result<void> set_startup_registration(bool register_task) override {
    return tracker::set_startup_registration(machine_, register_task);
  }

  void background_update_task(Tasks&) override {
    // The error is logged, not returned, so the caller sees no failure.
    shell::log_error(machine_, "background Rovendal update",
                     shell::not_available("The background update"));
  }

  Result<bool> has_pending_installer_update() override { return false; }
  Result<void> clear_pending_installer_update() override { return success(); }

 private:
  platform::Machine& machine_;
};

}  // namespace

std::unique_ptr<shell::StartupServices> make_tracker_startup_services(platform::Machine& machine) {
  return std::make_unique<TrackerStartupServices>(machine);
}

}  // namespace rovendal::tracker
