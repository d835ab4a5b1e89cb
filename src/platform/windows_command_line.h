#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rovendal::platform {

// A Windows command line taken apart as CommandLineToArgvW does: the program name (quoted up to
// the next quote, else up to a blank), then arguments split at blanks outside quotes, where 2n
// backslashes before a quote give n backslashes and toggle quoting, 2n+1 give n and a literal
// quote, "" inside quotes gives a literal quote, and other backslashes are literal. The program
// name is the first element. windows_command_line (processes.h) builds lines this reads back
// unchanged.
std::vector<std::string> parse_windows_command_line(std::string_view line);

}  // namespace rovendal::platform
