#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.h"
#include "base/result.h"

namespace rovendal {

// Reading typed records straight from JSON text, with the strict rules our documents follow:
// keys match exactly, a known key given twice is refused when the second one is read, unknown
// keys are skipped with their value, and the first required field that did not appear (in field
// order) is reported as missing. A record may also be given as an array of its field values in
// field order.

enum class JsonFieldPresence {
  required,            // must appear, in an object and in the array form
  optional,            // may be missing; may be left off the end of the array form
  optional_in_object,  // may be missing from an object, but must be there in the array form
};

struct JsonTextField {
  std::string_view name;
  JsonFieldPresence presence;
  // Reads the field's value and stores it. Fields that may be missing keep what the caller set
  // before reading (their default).
  std::function<Result<void>(JsonReader&)> read;
};

struct JsonRecordShape {
  std::string_view expected;        // "struct Name", for a value of the wrong kind
  std::string_view array_expected;  // "struct Name with N elements", for a short array
};

Result<void> read_json_record(JsonReader& reader, const JsonRecordShape& shape,
                              std::span<const JsonTextField> fields);

// Field readers for the kinds our records use.
Result<std::string> read_json_text(JsonReader& reader);
Result<std::optional<std::string>> read_json_optional_text(JsonReader& reader);
Result<std::vector<std::string>> read_json_text_list(JsonReader& reader);
// A JSON integer from 0 to 2^64-1; a negative integer is an invalid value, a fraction, an
// exponent or a larger integer an invalid type.
Result<std::uint64_t> read_json_u64(JsonReader& reader);

template <typename T>
Result<std::vector<T>> read_json_list(JsonReader& reader,
                                      const std::function<Result<T>(JsonReader&)>& read_element) {
  ROVENDAL_TRY(reader.begin_array());
  std::vector<T> list;
  while (true) {
    ROVENDAL_ASSIGN_OR_RETURN(bool more, reader.next_element());
    if (!more)
      break;
    ROVENDAL_ASSIGN_OR_RETURN(T element, read_element(reader));
    list.push_back(std::move(element));
  }
  return list;
}

// A field reader that stores what `read` gives into `target`.
template <typename T, typename Read>
std::function<Result<void>(JsonReader&)> json_into(T& target, Read read) {
  return [&target, read](JsonReader& reader) -> Result<void> {
    auto value = read(reader);
    if (!value.ok())
      return std::move(value).error();
    target = std::move(value).value();
    return success();
  };
}

// Reads a whole document: one record with white space around it and nothing after it.
template <typename T>
Result<T> read_json_document(std::string_view text,
                             const std::function<Result<T>(JsonReader&)>& read_record) {
  JsonReader reader(text);
  ROVENDAL_ASSIGN_OR_RETURN(T record, read_record(reader));
  ROVENDAL_TRY(reader.finish());
  return record;
}

}  // namespace rovendal
