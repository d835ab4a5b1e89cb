/*
 * Fixed texts naming the product, its installer version, application identifier and main window
 * title, compiled into the program.
 */
#pragma once

#include <string_view>

namespace rovendal::shell {

// The program's compiled-in identity.
inline constexpr std::string_view kProductName = "Rovendal Installer";
inline constexpr std::string_view kInstallerVersion = "1.2.2";
inline constexpr std::string_view kAppIdentifier = "com.kestrane.rovendal-installer";
inline constexpr std::string_view kWindowTitle = "Rovendal Manager";

}  // namespace rovendal::shell
