#pragma once

#include <memory>

#include "platform/accounts.h"
#include "platform/stand_in_programs.h"
#include "platform/task_store.h"

namespace rovendal::platform {

// schtasks.exe over the machine's task store, for the forms the program uses:
//
//   /Create [/F] /SC SCHEDULE /TN NAME /TR COMMAND [/DELAY mmmm:ss] [/RL LIMITED|HIGHEST]
//   /Delete [/F] /TN NAME
//   /Query [/TN NAME]
//
// Switches ignore case and may start with "-". Exit code 0 on success and 1 on any error, with
// Windows' "SUCCESS: ..." on standard output and "ERROR: ..." on standard error (CRLF line ends).
// /Create refuses an existing task without /F, and /RL HIGHEST from a process that is not
// elevated ("ERROR: Access is denied.").
std::shared_ptr<StandInProgram> make_schtasks_stand_in(TaskStore store, Accounts& accounts);

}  // namespace rovendal::platform
