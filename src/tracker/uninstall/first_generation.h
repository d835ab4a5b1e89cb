#pragma once

#include "base/result.h"
#include "platform/machine.h"

namespace rovendal::tracker {

// True when a first-generation installation is on the machine: its "C:\ProgramData\Rovendal"
// folder, or the product key without a current installation's "C:\Rovendal\bin".
bool detect_v1_installation(platform::Machine& machine);

// Removes a first-generation installation under the operation lock. What a current installation
// shares with it (the plugin registrations, the native product key, the roaming "Rovendal" folder)
// is left alone while "C:\Rovendal\bin" exists. Each failure is logged under its step's context and
// answered as the logged text; the lock and running-game refusals are answered bare.
Result<void> remove_v1_installation(platform::Machine& machine);

}  // namespace rovendal::tracker
