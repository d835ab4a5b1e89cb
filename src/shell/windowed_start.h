#pragma once

#include "shell/command_line.h"
#include "shell/process_entry.h"

namespace rovendal::shell {

// The windowed start: the browser data folder, settings defaults, the leftover installer copy,
// the logon task, the pending installer update, the hand-over toasts, the application context on
// its own 8 MiB thread, then the window until the application exits. Answers the exit code.
int run_windowed_start(const CommandLine& line, ProcessServices& services);

// Deletes a stale "C:\Rovendal\rovendal-installer.exe"; a folder of that name stays. Failures are
// ignored.
void remove_leftover_installer_copy(platform::FileSystem& files);

}  // namespace rovendal::shell
