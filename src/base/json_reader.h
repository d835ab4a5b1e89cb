#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/result.h"

namespace rovendal {

// What the next value in a JSON text is, judged from its first byte.
enum class JsonValueKind { null, boolean, number, string, array, object };

// A JSON number as the reader holds it: a non-negative integer that fits 64 bits, a negative
// integer that fits 64 bits, or anything else (a fraction, an exponent, a larger integer) as a
// floating-point number.
struct JsonNumber {
  enum class Kind { unsigned_integer, negative_integer, floating_point };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t unsigned_value = 0;
  std::int64_t negative_value = 0;
  double floating_value = 0;
};

// How read_value holds numbers: as values (integers that fit 64 bits, anything else as a
// double), or as written, each its exact text (see json_number_text.h), for a document that is
// written back with members this program does not own.
enum class JsonNumberForm { value, as_written };

// A strict pull reader over one JSON text (RFC 8259, UTF-8). It refuses a byte-order mark,
// control characters in strings, lone surrogates, ill-formed UTF-8, leading zeros and anything
// else the grammar does not allow, and nests at most `depth_limit` arrays and objects.
//
// Every error it gives ends with " at line L column C", both counted from 1; the column counts
// bytes of the line up to the byte where the reader stands. The error carries the same place as
// its position(), so no caller needs to read it back out of the text.
class JsonReader {
 public:
  static constexpr int kDefaultDepthLimit = 128;

  explicit JsonReader(std::string_view text, int depth_limit = kDefaultDepthLimit);

  // The kind of the next value, after skipping white space. Consumes nothing else.
  Result<JsonValueKind> peek_kind();

  // Consumes "{" and enters the object.
  Result<void> begin_object();
  // The next member name of the current object, with its colon consumed, or nullopt when the
  // object closes (its "}" consumed).
  Result<std::optional<std::string>> next_member();

  // Consumes "[" and enters the array.
  Result<void> begin_array();
  // True when another element follows (its separator consumed); false when the array closed.
  Result<bool> next_element();

  Result<std::string> read_string();
  Result<bool> read_bool();
  Result<void> read_null();
  Result<JsonNumber> read_number();
  Result<void> skip_value();
  // The next value as a parsed value: objects keep one value per name, the last occurrence
  // winning, in ascending byte order of their names.
  Result<nlohmann::json> read_value(JsonNumberForm numbers = JsonNumberForm::value);

  // Succeeds when nothing but white space is left; otherwise "trailing characters".
  Result<void> finish();

  // Where the reader stands.
  TextPosition position() const;

  // `problem` followed by " at line L column C" for where the reader stands.
  Error error_here(std::string_view problem) const;
  // "invalid type: {found}, expected {expected}" where found describes the next value (which is
  // consumed to describe it, unless it is an array or object).
  Error invalid_type(std::string_view expected);
  // "invalid value: {found}, expected {expected}" for a value already read.
  Error invalid_value(std::string_view found, std::string_view expected) const;
  // "invalid length {length}, expected {expected}".
  Error invalid_length(std::size_t length, std::string_view expected) const;

 private:
  struct Frame {
    bool is_object = false;
    bool first = true;
  };

  void skip_white_space();
  bool at_end() const { return pos_ >= text_.size(); }
  Result<void> enter(bool is_object);
  Result<std::string> read_string_body();
  Result<void> read_unicode_escape(std::string& out);
  Result<unsigned> read_hex4();
  Result<void> expect_literal(std::string_view literal);
  Result<void> skip_value_at_depth();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_limit_;
  std::vector<Frame> frames_;
};

// `problem` followed by " at line L column C", with `position` kept as the error's position.
Error json_error_at(std::string_view problem, TextPosition position);

// Parses `text` as exactly one JSON value with white space around it.
Result<nlohmann::json> parse_json_value(std::string_view text,
                                        JsonNumberForm numbers = JsonNumberForm::value);

// How a found value is named in "invalid type" and "invalid value" messages: "null",
// "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_number(const JsonNumber& number);
std::string describe_json_string(std::string_view text);
std::string describe_json_value(const nlohmann::json& value);

}  // namespace rovendal
