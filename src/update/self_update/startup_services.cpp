/*
 * Wraps a start-up services object so that questions about a staged self-update are answered from
 * the pending update record. Tracker removal, start-up registration and the background task pass
 * straight to the wrapped object. Each question reads the settings afresh. The wrapper keeps
 * references to the machine and the network configuration, so both must outlive it.
 */
#include "update/self_update/startup_services.h"

#include "update/self_update/files.h"

namespace rovendal::update {

namespace {

class InstallerUpdateStartupServices final : public services::StartupServices {
 public:
  InstallerUpdateStartupServices(std::unique_ptr<services::StartupServices> inner,
                                 platform::Machine& machine, const NetworkConfig& network)
      : inner_(std::move(inner)), machine_(machine), network_(network) {}

  Result<void> uninstall_tracker() override { return inner_->uninstall_tracker(); }
  Result<void> set_startup_registration(bool register_task) override {
    return inner_->set_startup_registration(register_task);
  }
  void background_update_task(Tasks& tasks, CriticalSections* sections) override {
    inner_->background_update_task(tasks, sections);
  }

  // Any failure to read or check the staged update is returned as an error rather than treated as
  // no update.
  Result<bool> has_pending_installer_update() override {
    ROVENDAL_ASSIGN_OR_RETURN(
        auto pending,
        read_pending_installer_update(machine_, installer_update_settings(machine_, network_)));
    return pending.has_value();
  }

  Result<void> clear_pending_installer_update() override {
    return update::clear_pending_installer_update(machine_);
  }

  // Only the versions count: the staged file and its signature say nothing about what the setup
  // installed, and may have changed or become uncheckable since.
  Result<bool> installer_update_installed() override {
    ROVENDAL_ASSIGN_OR_RETURN(
        auto record,
        read_pending_installer_record(machine_, installer_update_settings(machine_, network_)));
    // Having no record counts as installed, as does a record whose version is no longer newer than
    // the running one.
    return !record || !record->newer_than_running;
  }

 private:
  std::unique_ptr<services::StartupServices> inner_;
  platform::Machine& machine_;
  const NetworkConfig& network_;
};

}  // namespace

std::unique_ptr<services::StartupServices> with_installer_update(
    std::unique_ptr<services::StartupServices> inner, platform::Machine& machine,
    const NetworkConfig& network) {
  return std::make_unique<InstallerUpdateStartupServices>(std::move(inner), machine, network);
}

}  // namespace rovendal::update
