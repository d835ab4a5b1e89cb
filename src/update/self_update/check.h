#pragma once

#include <optional>

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "update/self_update/index.h"

namespace rovendal::update {

// "prepare_installer_update": a pending update at once; otherwise, under the update-check lock,
// the release store's index, and when it offers a version above the running one its setup program
// downloaded, checked (size, SHA-256, Authenticode signer), staged and recorded as pending.
// Answers the update's index, or nothing when the Manager is current. A failure is written to the
// error log under the label of its step; the error's text is what log_error answered.
Result<std::optional<InstallerUpdateIndex>> prepare_installer_update(platform::Machine& machine,
                                                                     const NetworkConfig& network);

// "get_pending_installer_update": the pending update's index or nothing; a failure is logged under
// "read pending installer update".
Result<std::optional<InstallerUpdateIndex>> get_pending_installer_update(
    platform::Machine& machine, const NetworkConfig& network);

}  // namespace rovendal::update
