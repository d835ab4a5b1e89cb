#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rovendal::steam {

// The one-line page the browser shows after the callback: "Steam connected" or "Steam not
// connected" with the message, escaped, below it.
std::string render_sign_in_page(bool success, std::string_view message);

// The whole response: the status line, the five fixed headers with CR LF line ends, and the body.
std::string callback_response_bytes(std::uint16_t status, std::string_view reason,
                                    std::string_view body);

}  // namespace rovendal::steam
