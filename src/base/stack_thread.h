#pragma once

#include <cstddef>
#include <functional>

#include "base/result.h"

namespace rovendal {

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it to end. Fails, without
// running `body`, when the thread cannot be created. `body` must not let an exception escape.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace rovendal
