#pragma once

#include <memory>

#include "platform/processes.h"

namespace rovendal::platform {

// The host's processes from /proc. A process is named by the file name of its executable
// (/proc/<pid>/exe), unless its argv[0] names a ".exe" file, which is how a game started under a
// Windows name shows itself; when the executable cannot be read, argv[0] and then the kernel's
// short name are used.
std::unique_ptr<ProcessList> make_proc_process_list();

}  // namespace rovendal::platform
