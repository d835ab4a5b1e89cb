#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace rovendal {

// Reading typed records from an already parsed JSON value. The value keeps one member per name
// in ascending byte order, so members are visited in that order and the first wrong one (in that
// order) is reported; then the first required field that did not appear, in field order. Errors
// carry the reader's wording without a position: "missing field `x`", "invalid type: {found},
// expected {what}", "invalid value: ...", "invalid length {n}, expected {what}".

struct JsonValueField {
  std::string_view name;
  // May be missing from an object (and left off the end of the array form); the field then
  // keeps what the caller set before reading.
  bool may_be_missing;
  std::function<Result<void>(const nlohmann::json&)> read;
};

struct JsonValueRecordShape {
  std::string_view expected;        // "struct Name"
  std::string_view array_expected;  // "struct Name with N elements"
};

Result<void> read_json_value_record(const nlohmann::json& value, const JsonValueRecordShape& shape,
                                    std::span<const JsonValueField> fields);

Error json_invalid_type(const nlohmann::json& found, std::string_view expected);

Result<std::string> json_value_text(const nlohmann::json& value);
// null reads as absent.
Result<std::optional<std::string>> json_value_optional_text(const nlohmann::json& value);
Result<std::vector<std::string>> json_value_text_list(const nlohmann::json& value);
Result<std::uint64_t> json_value_u64(const nlohmann::json& value);

template <typename T>
Result<std::vector<T>> json_value_list(
    const nlohmann::json& value, const std::function<Result<T>(const nlohmann::json&)>& read) {
  if (!value.is_array())
    return json_invalid_type(value, "a sequence");
  std::vector<T> list;
  for (const nlohmann::json& element : value) {
    Result<T> item = read(element);
    if (!item.ok())
      return std::move(item).error();
    list.push_back(std::move(item).value());
  }
  return list;
}

// A field reader that stores what `read` gives into `target`.
template <typename T, typename Read>
std::function<Result<void>(const nlohmann::json&)> json_value_into(T& target, Read read) {
  return [&target, read](const nlohmann::json& value) -> Result<void> {
    auto item = read(value);
    if (!item.ok())
      return std::move(item).error();
    target = std::move(item).value();
    return success();
  };
}

}  // namespace rovendal
