#pragma once

#include "base/critical_sections.h"
#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "tracker/install/installed_release.h"

namespace rovendal::tracker {

// The command "rollback": under the operation lock and refused while a game runs, restores the
// snapshot of the release that the installed one replaced and suppresses the installed one. The
// lock and running-game refusals are answered bare; every other failure is logged under
// "rollback Rovendal" and answered as the logged text.
Result<InstalledMetadata> rollback_to_snapshot(platform::Machine& machine,
                                               const NetworkConfig& config,
                                               CriticalSections* sections);

}  // namespace rovendal::tracker
