#pragma once

#include <memory>

#include "base/result.h"
#include "base/tasks.h"
#include "platform/machine.h"

namespace rovendal::services {

// What the process entry needs of the tracker installation and update parts of the program.
class StartupServices {
 public:
  virtual ~StartupServices() = default;

  // Uninstalls the tracker without a window (no game folders given).
  virtual Result<void> uninstall_tracker() = 0;
  // Creates (true) or removes (false) the logon task "Rovendal Background Update".
  virtual Result<void> set_startup_registration(bool register_task) = 0;
  // The unattended update of the installed tracker, run once to its end on `tasks`. It keeps its
  // own exclusion and settings check and logs its own failure.
  virtual void background_update_task(Tasks& tasks) = 0;
  // True when a verified installer update is staged; a failure counts as none for the start-up.
  virtual Result<bool> has_pending_installer_update() = 0;
  virtual Result<void> clear_pending_installer_update() = 0;
};

// Registers or removes the logon task as the RunOnStartup setting says.
Result<void> register_startup_from_settings(platform::Machine& machine, StartupServices& services);

}  // namespace rovendal::services
