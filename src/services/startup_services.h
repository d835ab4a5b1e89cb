#pragma once

#include <memory>

#include "base/critical_sections.h"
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
  // own exclusion and settings check and logs its own failure. `sections` (null without a window)
  // lets the program's exit wait for its replacement and finalisation.
  virtual void background_update_task(Tasks& tasks, CriticalSections* sections) = 0;
  // True when a verified installer update is staged; a failure counts as none for the start-up.
  virtual Result<bool> has_pending_installer_update() = 0;
  virtual Result<void> clear_pending_installer_update() = 0;
  // After a hand-over that reported success: whether the Manager running now has reached the
  // version of the pending update (true when no record is left). A record that cannot be read or
  // validated is an error: it never proves an update installed.
  virtual Result<bool> installer_update_installed() = 0;
};

// Registers or removes the logon task as the RunOnStartup setting says.
Result<void> register_startup_from_settings(platform::Machine& machine, StartupServices& services);

}  // namespace rovendal::services
