/*
 * Wraps a number's text as nlohmann binary data tagged with kJsonNumberTextSubtype, and reads the
 * text back only from a value carrying that exact subtype. Binary data with no subtype, or with
 * another one, is never taken for a number.
 */
#include "base/json_number_text.h"

namespace rovendal {

nlohmann::json json_number_as_written(std::string_view text) {
  return nlohmann::json::binary(nlohmann::json::binary_t::container_type(text.begin(), text.end()),
                                kJsonNumberTextSubtype);
}

std::optional<std::string_view> json_number_text(const nlohmann::json& value) {
  if (!value.is_binary())
    return std::nullopt;
  const nlohmann::json::binary_t& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != kJsonNumberTextSubtype)
    return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace rovendal
