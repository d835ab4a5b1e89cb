#pragma once

#include <optional>

#include "platform/machine.h"

namespace rovendal::services {

// The folder "Rovendal" in the roaming application data folder, where the tracker's settings and
// the stored Steam connection live; none when the system gives no absolute roaming folder.
std::optional<platform::WinPath> roaming_settings_folder(platform::Machine& machine);

}  // namespace rovendal::services
