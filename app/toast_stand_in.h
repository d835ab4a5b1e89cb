#pragma once

#include <memory>

#include "platform/stand_in_programs.h"

namespace rovendal::app {

// The emulated machine's powershell.exe, extended for toasts: a run that is exactly the
// program's toast shows the title and message as a desktop notification (libnotify) without
// waiting for it, and exits 0 as the hidden PowerShell would; every other run goes to `fallback`.
// Whether the notification appeared is not reported, as on Windows.
std::shared_ptr<platform::StandInProgram> make_toast_stand_in(
    std::shared_ptr<platform::StandInProgram> fallback);

}  // namespace rovendal::app
