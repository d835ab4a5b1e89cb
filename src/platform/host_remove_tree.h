#pragma once

#include <string>

#include "base/result.h"

namespace rovendal::platform {

// Deletes the host folder `host_path` with everything inside. It works by descriptor (openat,
// fdopendir, unlinkat) and opens every folder with O_NOFOLLOW, so a link inside, or one swapped in
// while it runs, is deleted as a link and its target is never entered. A link at `host_path`
// itself is deleted as such.
Result<void> remove_host_tree(const std::string& host_path);

// Deletes everything inside the host folder `host_path` and keeps the folder, with the same care
// as remove_host_tree. A link at `host_path` is not entered: that fails with ELOOP (or ENOTDIR),
// as does anything but a folder.
Result<void> empty_host_folder(const std::string& host_path);

}  // namespace rovendal::platform
