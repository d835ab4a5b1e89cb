#pragma once

#include <memory>

#include "base/network_config.h"
#include "platform/machine.h"
#include "services/startup_services.h"

namespace rovendal::tracker {

// The start-up and window-less jobs of the process entry, done by the tracker installation
// parts of the program. Jobs of parts that are not built yet fail with "... is not available in
// this build yet".
// `config` must outlive the services.
std::unique_ptr<services::StartupServices> make_tracker_startup_services(
    platform::Machine& machine, const NetworkConfig& config);

}  // namespace rovendal::tracker
