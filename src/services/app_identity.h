#pragma once

#include <string_view>

namespace rovendal::services {

// The program's compiled-in identity. The version comes from the project's CMake version.
inline constexpr std::string_view kInstallerVersion = ROVENDAL_VERSION;
inline constexpr std::string_view kAppIdentifier = "com.kestrane.rovendal-installer";

}  // namespace rovendal::services
