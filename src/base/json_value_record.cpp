/*
 * Applies the record rules to a value nlohmann::json has already parsed, so its errors carry no
 * line or column. read_json_value_record picks the object or array form from the value's type and
 * passes each matching member to that field's read callback. The json_value_* readers serve as
 * such callbacks.
 */
#include "base/json_value_record.h"

#include <fmt/format.h>

#include "base/json_reader.h"

namespace rovendal {

Error json_invalid_type(const nlohmann::json& found, std::string_view expected) {
  return Error(fmt::format("invalid type: {}, expected {}", describe_json_value(found), expected),
               ErrorKind::invalid_data);
}

Result<void> read_json_value_record(const nlohmann::json& value, const JsonValueRecordShape& shape,
                                    std::span<const JsonValueField> fields) {
  if (value.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    // Members come in the object's own iteration order, which for the default nlohmann::json map
    // is ascending name order rather than field order. A name that matches no field is ignored.
    for (const auto& [name, member] : value.items()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != name)
          continue;
        seen[i] = true;
        ROVENDAL_TRY(fields[i].read(member));
        break;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!seen[i] && !fields[i].may_be_missing) {
        return Error(fmt::format("missing field `{}`", fields[i].name), ErrorKind::invalid_data);
      }
    }
    return success();
  }
  if (value.is_array()) {
    const std::size_t given = value.size();
    for (std::size_t i = 0; i < fields.size() && i < given; ++i) {
      ROVENDAL_TRY(fields[i].read(value[i]));
    }
    for (std::size_t i = given; i < fields.size(); ++i) {
      if (!fields[i].may_be_missing) {
        return Error(fmt::format("invalid length {}, expected {}", i, shape.array_expected),
                     ErrorKind::invalid_data);
      }
    }
    // Example with two fields and [1, 2, 3]: the fields read 1 and 2, no field is left over, and
    // then this check fails with invalid length 3.
    if (given > fields.size()) {
      return Error(fmt::format("invalid length {}, expected fewer elements in array", given),
                   ErrorKind::invalid_data);
    }
    return success();
  }
  return json_invalid_type(value, shape.expected);
}

Result<std::string> json_value_text(const nlohmann::json& value) {
  if (!value.is_string())
    return json_invalid_type(value, "a string");
  return value.get<std::string>();
}

Result<std::optional<std::string>> json_value_optional_text(const nlohmann::json& value) {
  if (value.is_null())
    return std::optional<std::string>();
  ROVENDAL_ASSIGN_OR_RETURN(std::string text, json_value_text(value));
  return std::optional<std::string>(std::move(text));
}

Result<std::vector<std::string>> json_value_text_list(const nlohmann::json& value) {
  return json_value_list<std::string>(value, json_value_text);
}

Result<std::uint64_t> json_value_u64(const nlohmann::json& value) {
  // Unsigned storage is checked first because is_number_integer is also true for it. A
  // non-negative signed value is accepted, a negative one is an invalid value, and a float or a
  // non-number is an invalid type.
  if (value.is_number_unsigned())
    return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= 0)
      return static_cast<std::uint64_t>(number);
    return Error(fmt::format("invalid value: {}, expected u64", describe_json_value(value)),
                 ErrorKind::invalid_data);
  }
  return json_invalid_type(value, "u64");
}

}  // namespace rovendal
