#pragma once

#include <string>

#include "base/result.h"

namespace rovendal::platform {

// Opens a web address in the user's default browser without waiting for it (ShellExecute on
// Windows). On Linux the browser is the program that $BROWSER names, when it is an absolute
// path, and otherwise xdg-open. A failure's text never holds the address: a sign-in address
// carries a secret.
Result<void> open_in_default_browser(const std::string& url);

}  // namespace rovendal::platform
