#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace rovendal {

enum class JsonStyle {
  compact,  // no white space at all
  pretty,   // two blanks per level, "key": value, no line break after the last bracket
};

// Writes `value` with its members in the order they were added. Strings escape only the quote,
// the backslash and control characters (as \b, \f, \n, \r, \t or \u00xx); anything else,
// the solidus and non-ASCII text included, is written as it is. Text that is not valid UTF-8
// has its ill-formed bytes replaced by U+FFFD.
std::string write_json(const nlohmann::ordered_json& value, JsonStyle style);

// Writes a value read with JsonNumberForm::as_written as write_json would (members in the
// sorted order nlohmann::json keeps), with every number kept as written put back in its own
// spelling. Anything else comes out byte for byte as nlohmann::json's own dump gives it.
std::string write_json_as_read(const nlohmann::json& value, JsonStyle style);

}  // namespace rovendal
