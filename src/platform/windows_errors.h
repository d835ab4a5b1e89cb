#pragma once

#include <string>

#include "base/error.h"

namespace rovendal::platform {

// Errors of the services the emulated machine stands in for (registry, task scheduler), with the
// codes and texts Windows gives: "{description} (os error {code})".
inline constexpr int kWindowsFileNotFound = 2;
inline constexpr int kWindowsAccessDenied = 5;
inline constexpr int kWindowsInvalidData = 13;
inline constexpr int kWindowsBadNetPath = 53;
inline constexpr int kWindowsInvalidName = 123;
inline constexpr int kWindowsUnsupportedType = 1630;

// "The system cannot find the file specified. (os error 2)", ErrorKind::not_found.
Error windows_file_not_found();
// "Access is denied. (os error 5)", ErrorKind::permission_denied.
Error windows_access_denied();
// "The data is invalid. (os error 13)".
Error windows_invalid_data();
// "The network path was not found. (os error 53)", for UNC paths the emulation does not serve.
Error windows_bad_net_path();
// "The filename, directory name, or volume label syntax is incorrect. (os error 123)".
Error windows_invalid_name();
// "Data of this type is not supported. (os error 1630)", ErrorKind::generic.
Error windows_unsupported_type();

}  // namespace rovendal::platform
