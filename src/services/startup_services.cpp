#include "services/startup_services.h"

#include "services/error_log.h"
#include "services/installer_settings.h"
#include "services/not_available.h"

namespace rovendal::services {

namespace {

class UnavailableStartupServices final : public StartupServices {
 public:
  explicit UnavailableStartupServices(platform::Machine& machine) : machine_(machine) {}

  Result<void> uninstall_tracker() override { return not_available("Uninstalling the tracker"); }
  Result<void> set_startup_registration(bool) override { return not_available("The logon task"); }
  void background_update_task(Tasks&, CriticalSections*) override {
    log_error(machine_, "background Rovendal update", not_available("The background update"));
  }
  Result<bool> has_pending_installer_update() override { return false; }
  Result<void> clear_pending_installer_update() override { return success(); }

 private:
  platform::Machine& machine_;
};

}  // namespace

Result<void> register_startup_from_settings(platform::Machine& machine, StartupServices& services) {
  return services.set_startup_registration(
      read_installer_settings(machine.registry()).run_on_startup);
}

std::unique_ptr<StartupServices> make_unavailable_startup_services(platform::Machine& machine) {
  return std::make_unique<UnavailableStartupServices>(machine);
}

}  // namespace rovendal::services
