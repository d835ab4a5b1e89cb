#include "window/page_script.h"

#include <nlohmann/json.hpp>

namespace rovendal::window {

std::string event_delivery_script(std::string_view event, std::string_view payload_json) {
  std::string name =
      nlohmann::json(std::string(event))
          .dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
  // JSON text is a valid script expression; it is not re-encoded so numbers keep their exact
  // digits. Anything that is not JSON would break out of the call, so it becomes null.
  bool is_json = nlohmann::json::accept(payload_json);
  std::string payload = is_json ? std::string(payload_json) : "null";
  return "(function(){var emit=window.__rovendalEmit;if(typeof emit==='function')emit(" + name +
         "," + payload + ");})();";
}

}  // namespace rovendal::window
