#pragma once

#include <memory>

#include "platform/emulated_paths.h"
#include "platform/file_system.h"

namespace rovendal::platform {

// The file system of the emulated machine: Windows paths mapped by `paths` onto host files.
//
// It behaves as Windows does where the core relies on it: names ignore letter case; links are
// reparse points (see host_reparse_points.h); opening for writing never goes through a link at
// the end of the path; a read-only file (owner write bit cleared) refuses to be written or
// replaced but can be deleted, even for a process running as the host's root user.
std::unique_ptr<FileSystem> make_host_file_system(const EmulatedPaths& paths);

}  // namespace rovendal::platform
