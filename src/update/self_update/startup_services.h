#pragma once

#include <memory>

#include "base/network_config.h"
#include "platform/machine.h"
#include "services/startup_services.h"

namespace rovendal::update {

// `inner` with the pending installer update of the Manager's own update: the start-up asks whether
// a verified update is staged (reading it also clears a record whose version is installed by now)
// and, after a hand-over that reported success, whether the running version reached the record's
// before it clears it. Everything else goes to `inner`. `network` must
// outlive the services.
std::unique_ptr<services::StartupServices> with_installer_update(
    std::unique_ptr<services::StartupServices> inner, platform::Machine& machine,
    const NetworkConfig& network);

}  // namespace rovendal::update
