#pragma once

#include "window/app_window.h"

namespace rovendal::window {

// `host` with every empty member replaced by the window host's own default: the emulated
// machine's path mapping and its user's Desktop folder under `machine_root`, and the desktop's URI
// handler for web addresses.
HostServices with_default_host_services(HostServices host, const std::string& machine_root);

}  // namespace rovendal::window
