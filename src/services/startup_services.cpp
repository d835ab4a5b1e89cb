/*
 * Turns the registry's RunOnStartup installer setting into a call that creates or removes the
 * logon task.
 */
#include "services/startup_services.h"

#include "services/installer_settings.h"

namespace rovendal::services {

Result<void> register_startup_from_settings(platform::Machine& machine, StartupServices& services) {
  return services.set_startup_registration(
      read_installer_settings(machine.registry()).run_on_startup);
}

}  // namespace rovendal::services
