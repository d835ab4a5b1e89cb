#pragma once

#include <string_view>

#include "base/result.h"
#include "files/operation_lock.h"
#include "platform/machine.h"

namespace rovendal::tracker {

// The operation lock "update.lock"; a live holder fails with `busy_message` (kind lock_busy).
Result<OperationLock> take_update_lock(platform::Machine& machine, std::string_view busy_message);

// Fails with "{prefix}: {names}" while a game or the tracker runs (names sorted, joined by ", ").
Result<void> refuse_while_running(platform::Machine& machine, std::string_view prefix);

}  // namespace rovendal::tracker
