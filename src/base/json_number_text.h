#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rovendal {

// A JSON number kept as the text it was written with, for documents that are read and written
// back with members this program does not own: the value holds the text's bytes as binary data
// with a subtype of its own, so no string or other value can be taken for it. Only
// write_json_as_read writes such a value (as the number it spells).
inline constexpr std::uint64_t kJsonNumberTextSubtype = 0x6e;

nlohmann::json json_number_as_written(std::string_view text);

// The text of a number kept as written; none for any other value.
std::optional<std::string_view> json_number_text(const nlohmann::json& value);

}  // namespace rovendal
