#include "shell/startup_composition.h"

#include "tracker/startup/startup_registration.h"
#include "tracker/uninstall/uninstall.h"
#include "update/background/background_update.h"
#include "update/self_update/startup_services.h"

namespace rovendal::shell {

namespace {

class ComposedStartupServices final : public services::StartupServices {
 public:
  ComposedStartupServices(platform::Machine& machine, const NetworkConfig& config)
      : machine_(machine), config_(config) {}

  // The command-line uninstall passes no game folders.
  Result<void> uninstall_tracker() override {
    return tracker::uninstall_tracker(machine_, config_, std::nullopt, std::nullopt);
  }

  Result<void> set_startup_registration(bool register_task) override {
    return tracker::set_startup_registration(machine_, register_task);
  }

  // Runs on the calling task to its end: the update's downloads are its own blocking work.
  void background_update_task(Tasks&, CriticalSections* sections) override {
    update::background_update_task({machine_, config_, sections});
  }

  // The Manager's own update answers these (see with_installer_update).
  Result<bool> has_pending_installer_update() override { return false; }
  Result<void> clear_pending_installer_update() override { return success(); }
  Result<bool> installer_update_installed() override { return true; }

 private:
  platform::Machine& machine_;
  const NetworkConfig& config_;
};

}  // namespace

std::unique_ptr<services::StartupServices> make_startup_services(platform::Machine& machine,
                                                                 const NetworkConfig& config) {
  return update::with_installer_update(std::make_unique<ComposedStartupServices>(machine, config),
                                       machine, config);
}

}  // namespace rovendal::shell
