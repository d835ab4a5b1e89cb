#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace rovendal::platform {

// The names of the key a program opens as `key` in `view`, as stored: "\"-separated, empty names
// dropped, and in the 32-bit view of HKEY_LOCAL_MACHINE "SOFTWARE\x" becomes
// "SOFTWARE\WOW6432Node\x" as 64-bit Windows redirects it. HKEY_CURRENT_USER and HKEY_USERS are
// shared between the views.
std::vector<std::string> registry_key_names(Hive hive, std::string_view key, RegistryView view);

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS".
std::string_view hive_name(Hive hive);

}  // namespace rovendal::platform
