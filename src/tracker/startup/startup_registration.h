#pragma once

#include "base/result.h"
#include "platform/machine.h"

namespace rovendal::tracker {

// Keeps the logon task "Rovendal Background Update" in step with the user's choice. Both
// directions first delete the first-generation start-up value "Rovendal" from the Run key.
// Registering records the registered installer executable as "InstallerExecutable" and creates or
// replaces the task; a path the task command cannot carry is refused before anything is written
// or run. Unregistering deletes the task and succeeds only when it is gone afterwards.
Result<void> set_startup_registration(platform::Machine& machine, bool register_task);

// set_startup_registration with the user's "RunOnStartup" setting.
Result<void> register_startup_from_settings(platform::Machine& machine);

}  // namespace rovendal::tracker
