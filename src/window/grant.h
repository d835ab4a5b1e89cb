#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "window/command_route.h"

namespace rovendal::window {

// Where a call on the command channel came from, as the browser engine reports it.
struct CommandCaller {
  bool from_main_window = false;  // the request came from the web view of the window "main"
  std::string page_address;       // the address of the page that made it
};

// Only the window "main" showing the embedded page may use the command channel at all.
// Nothing when allowed, otherwise the refusal text.
std::optional<std::string> check_caller(const CommandCaller& caller);

// The window's grant for framework operations: allowed only when the operation is in the grant
// table; "opener.open_url" only for the product web site's home address (`url`). Nothing when
// allowed, otherwise the refusal text. Program commands are not subject to the grant.
std::optional<std::string> check_grant(const FrameworkOperation& operation,
                                       std::optional<std::string_view> url);

}  // namespace rovendal::window
