#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/processes.h"

namespace rovendal::platform {

// The host's processes from /proc. A process is named by the file name of its executable
// (/proc/<pid>/exe), unless its argv[0] names a ".exe" file, which is how a game started under a
// Windows name shows itself; when the executable cannot be read, argv[0] and then the kernel's
// short name are used. With `only_children_of`, only the processes that process started are
// listed (test builds give each test's program its own view of the host this way).
std::unique_ptr<ProcessList> make_proc_process_list(
    std::optional<std::uint32_t> only_children_of = std::nullopt);

}  // namespace rovendal::platform
