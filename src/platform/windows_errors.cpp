/*
 * Builds the Error values for six Windows system failures. Each public function passes its fixed
 * code, the Windows message text and an ErrorKind to one shared helper, which appends the code to
 * the text and also stores it in the Error.
 */
#include "platform/windows_errors.h"

namespace rovendal::platform {

namespace {

// The code goes into both the text and the Error itself. For example, code 5 gives "Access is
// denied. (os error 5)".
Error windows_error(int code, std::string description, ErrorKind kind) {
  description += " (os error ";
  description += std::to_string(code);
  description += ')';
  return Error(std::move(description), kind, code);
}

}  // namespace

Error windows_file_not_found() {
  return windows_error(kWindowsFileNotFound, "The system cannot find the file specified.",
                       ErrorKind::not_found);
}

Error windows_access_denied() {
  return windows_error(kWindowsAccessDenied, "Access is denied.", ErrorKind::permission_denied);
}

Error windows_invalid_data() {
  return windows_error(kWindowsInvalidData, "The data is invalid.", ErrorKind::io);
}

Error windows_bad_net_path() {
  return windows_error(kWindowsBadNetPath, "The network path was not found.", ErrorKind::io);
}

Error windows_invalid_name() {
  return windows_error(kWindowsInvalidName,
                       "The filename, directory name, or volume label syntax is incorrect.",
                       ErrorKind::io);
}

Error windows_unsupported_type() {
  return windows_error(kWindowsUnsupportedType, "Data of this type is not supported.",
                       ErrorKind::generic);
}

}  // namespace rovendal::platform
