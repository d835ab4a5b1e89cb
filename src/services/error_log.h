#pragma once

#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "base/result.h"
#include "platform/machine.h"

namespace rovendal::services {

// The installer's error log: "Rovendal Installer\error.log" under the local application data
// folder, or under the temporary folder when LOCALAPPDATA is unset, empty or not an absolute path
// (an elevated process must not log relative to whatever folder it was started in). Creates
// nothing and never fails.
platform::WinPath error_log_path(platform::Machine& machine);

// The message as logged: at most its first 4,096 characters, each control character (U+0000 to
// U+001F, U+007F to U+009F) turned into a space. Ill-formed UTF-8 becomes U+FFFD.
std::string sanitize_log_message(std::string_view message);

// Appends "[{unix seconds}] {label}: {sanitised message}\n" to the log at `log_path` with one
// write, creating its folder when missing. Never writes through a link at the log's own name. A
// clock before 1970 writes 0.
Result<void> append_error_log(platform::FileSystem& files, Clock& clock,
                              const platform::WinPath& log_path, std::string_view label,
                              std::string_view message);

// Logs a failure under a short context label and answers what the user is shown:
// "{message} (logged to {log path})", or the bare message when the log cannot be written. An error
// value is logged and answered by its outermost message; a caller that wants the causes passes
// full_text().
std::string log_error(platform::Machine& machine, std::string_view label, std::string_view message);
std::string log_error(platform::Machine& machine, std::string_view label, const Error& error);

}  // namespace rovendal::services
