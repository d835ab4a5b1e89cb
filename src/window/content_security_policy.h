#pragma once

#include <string_view>

namespace rovendal::window {

// Sent with every HTML document of the page. The only traffic the page may open is the command
// channel; everything else comes from the page's own origin.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src ipc: http://ipc.localhost; img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src 'none'; "
    "base-uri 'none'; frame-ancestors 'none'; form-action 'none'";

}  // namespace rovendal::window
