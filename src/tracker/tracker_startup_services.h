#pragma once

#include <memory>

#include "platform/machine.h"
#include "shell/startup_services.h"

namespace rovendal::tracker {

// The start-up and window-less jobs of the process entry, done by the tracker installation
// parts of the program. Jobs of parts that are not built yet fail with "... is not available in
// this build yet".
std::unique_ptr<shell::StartupServices> make_tracker_startup_services(platform::Machine& machine);

}  // namespace rovendal::tracker
