/*
 * Reads typed records field by field straight from a JsonReader, so every error carries the
 * reader's line and column. read_json_record peeks at the next value's kind and hands an object to
 * read_object_form or an array to read_array_form. Each form calls a field's read callback with
 * the reader standing at that field's value, and the callback must consume exactly one value. The
 * scalar and list readers below serve as such callbacks.
 */
#include "base/json_record.h"

#include <fmt/format.h>

namespace rovendal {

namespace {

// Keys are matched by a linear scan of fields. seen marks which fields were read, so a second
// occurrence can be refused and the first required field that never appeared can be found, in
// field order.
Result<void> read_object_form(JsonReader& reader, std::span<const JsonTextField> fields) {
  ROVENDAL_TRY(reader.begin_object());
  std::vector<bool> seen(fields.size(), false);
  while (true) {
    ROVENDAL_ASSIGN_OR_RETURN(std::optional<std::string> key, reader.next_member());
    if (!key)
      break;
    std::size_t index = 0;
    while (index < fields.size() && fields[index].name != *key)
      ++index;
    // An unknown key's value is skipped whole, so the next next_member call starts at a separator
    // or the closing brace.
    if (index == fields.size()) {
      ROVENDAL_TRY(reader.skip_value());
      continue;
    }
    if (seen[index])
      return reader.error_here(fmt::format("duplicate field `{}`", *key));
    seen[index] = true;
    ROVENDAL_TRY(fields[index].read(reader));
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && fields[i].presence == JsonFieldPresence::required) {
      return reader.error_here(fmt::format("missing field `{}`", fields[i].name));
    }
  }
  return success();
}

Result<void> read_array_form(JsonReader& reader, const JsonRecordShape& shape,
                             std::span<const JsonTextField> fields) {
  ROVENDAL_TRY(reader.begin_array());
  std::size_t index = 0;
  bool closed = false;
  // Example with three fields and [7]: field 0 reads 7, next_element at index 1 reports the close,
  // and fields 1 and 2 must both be optional; otherwise the error is invalid length 1.
  for (; index < fields.size(); ++index) {
    ROVENDAL_ASSIGN_OR_RETURN(bool more, reader.next_element());
    if (!more) {
      closed = true;
      break;
    }
    ROVENDAL_TRY(fields[index].read(reader));
  }
  if (closed) {
    // The array ended early: the fields left off keep their defaults when they may.
    for (; index < fields.size(); ++index) {
      if (fields[index].presence != JsonFieldPresence::optional) {
        return reader.invalid_length(index, shape.array_expected);
      }
    }
    return success();
  }
  // Every field was read, so the array must close here, and any further element is refused before
  // it is read.
  ROVENDAL_ASSIGN_OR_RETURN(bool extra, reader.next_element());
  if (extra)
    return reader.error_here("trailing characters");
  return success();
}

}  // namespace

Result<void> read_json_record(JsonReader& reader, const JsonRecordShape& shape,
                              std::span<const JsonTextField> fields) {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, reader.peek_kind());
  if (kind == JsonValueKind::object)
    return read_object_form(reader, fields);
  if (kind == JsonValueKind::array)
    return read_array_form(reader, shape, fields);
  return reader.invalid_type(shape.expected);
}

Result<std::string> read_json_text(JsonReader& reader) {
  return reader.read_string();
}

Result<std::optional<std::string>> read_json_optional_text(JsonReader& reader) {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, reader.peek_kind());
  if (kind == JsonValueKind::null) {
    ROVENDAL_TRY(reader.read_null());
    return std::optional<std::string>();
  }
  ROVENDAL_ASSIGN_OR_RETURN(std::string text, reader.read_string());
  return std::optional<std::string>(std::move(text));
}

Result<std::vector<std::string>> read_json_text_list(JsonReader& reader) {
  return read_json_list<std::string>(reader, read_json_text);
}

Result<std::uint64_t> read_json_u64(JsonReader& reader) {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, reader.peek_kind());
  if (kind != JsonValueKind::number)
    return reader.invalid_type("u64");
  ROVENDAL_ASSIGN_OR_RETURN(JsonNumber number, reader.read_number());
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      return number.unsigned_value;
    case JsonNumber::Kind::negative_integer:
      return reader.invalid_value(describe_json_number(number), "u64");
    case JsonNumber::Kind::floating_point:
      break;
  }
  // A fraction or exponent has already been consumed, so invalid_type, which describes the next
  // value, cannot be used here; the message is built by hand with the same wording.
  return reader.error_here(
      fmt::format("invalid type: {}, expected u64", describe_json_number(number)));
}

}  // namespace rovendal
