#include "base/json_writer.h"

namespace rovendal {

std::string write_json(const nlohmann::ordered_json& value, JsonStyle style) {
  const int indent = style == JsonStyle::pretty ? 2 : -1;
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace rovendal
