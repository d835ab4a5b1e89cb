#pragma once

namespace rovendal {

// Ends the process at once, as a kill would: no destructors, no atexit handlers, no flushing of
// buffered output. A crash point ends a test build's process with it.
[[noreturn]] void end_process_as_if_killed();

}  // namespace rovendal
