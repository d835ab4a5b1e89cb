#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "platform/registry.h"

namespace rovendal::platform {

// The registry of the emulated machine in the host folder `registry_folder`:
//
//   HKLM/            HKEY_LOCAL_MACHINE (its 32-bit view of SOFTWARE is SOFTWARE\WOW6432Node)
//   HKU/             HKEY_USERS
//   HKU/<sid>/       HKEY_CURRENT_USER, the current user's hive, as on Windows
//   HKLM.lock, HKU.lock       the hives' lock files
//   HKLM.trash/, HKU.trash/   deleted key trees on their way out
//
// Keys and values are stored as registry_key_folder.h describes. Every operation holds the
// hive's lock file with flock: shared for reading, exclusive for a whole read-modify-write, so
// writers in several processes never lose each other's values. Deleting a key tree first renames
// it into the hive's trash, so readers and a crash see the tree either whole or gone.
Result<std::unique_ptr<Registry>> make_host_registry(const std::string& registry_folder,
                                                     const std::string& current_user_sid);

}  // namespace rovendal::platform
