#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>

#include "platform/proc_process_list.h"

namespace rovendal::test_support {

// The host's processes narrowed to the children of this process, so that the programs named like
// a game that other tests on the host start meanwhile are never taken for running games.
inline std::unique_ptr<platform::ProcessList> own_child_processes() {
  return platform::make_proc_process_list(static_cast<std::uint32_t>(::getpid()));
}

}  // namespace rovendal::test_support
