#pragma once

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"

namespace rovendal::update {

// "apply_installer_update": under "update.lock", the pending update read and its staged setup
// program checked once more (size, SHA-256, signer), then the hidden hand-over started. On success
// the caller asks the application to end with exit code 0; the lock is gone by then and the
// pending record stays for the restarted Manager. A failure starts nothing; it is written to the
// error log under "apply installer update" (or "load installer update" when the pending record
// cannot be read) and the error's text is what the log answered.
Result<void> apply_installer_update(platform::Machine& machine, const NetworkConfig& network);

}  // namespace rovendal::update
