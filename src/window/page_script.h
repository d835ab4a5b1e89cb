#pragma once

#include <string>
#include <string_view>

namespace rovendal::window {

// The script that hands one event to the page's bridge: window.__rovendalEmit(name, payload).
// `payload_json` is JSON text (empty counts as null). Does nothing when the page has no bridge.
std::string event_delivery_script(std::string_view event, std::string_view payload_json);

}  // namespace rovendal::window
