#pragma once

#include "base/critical_sections.h"
#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"

namespace rovendal::tracker {

// Run under the operation lock before any change of installed files. Finishes a change that a
// crash cut off (from its record: an install is carried through from its staged files, or rolled
// back to its snapshot when those are gone; a restore or a user rollback is carried through), so
// the machine holds one whole release again; then cleans what dead runs left behind: their batch
// folders, snapshot stage folders, a former snapshot moved aside, and transaction side files in
// the state folder. A change is never finished while a game or the tracker runs: that fails with
// "{running_refusal}: {names}" and leaves everything for a later run.
Result<void> recover_interrupted_change(platform::Machine& machine, const NetworkConfig& config,
                                        CriticalSections* sections,
                                        std::string_view running_refusal);

// The clean-up part alone (also run by the uninstall).
void clean_stale_leftovers(platform::Machine& machine);

}  // namespace rovendal::tracker
