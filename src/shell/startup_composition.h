#pragma once

#include <memory>

#include "base/network_config.h"
#include "platform/machine.h"
#include "services/startup_services.h"

namespace rovendal::shell {

// The start-up and window-less jobs of the process entry, composed from the parts that do them:
// the uninstall and the logon task from the tracker installation, the background update from the
// update part. `config` must outlive the services.
std::unique_ptr<services::StartupServices> make_startup_services(platform::Machine& machine,
                                                                 const NetworkConfig& config);

}  // namespace rovendal::shell
