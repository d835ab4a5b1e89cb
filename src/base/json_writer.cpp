/*
 * Turns parsed JSON back into text, either compact or pretty with two blanks per level. write_json
 * leaves all of it to nlohmann's dump. write_json_as_read walks the tree itself so that numbers
 * kept as written come back in their own spelling; other scalars and object keys still go through
 * dump.
 */
#include "base/json_writer.h"

#include "base/json_number_text.h"

namespace rovendal {

namespace {

void write_text_of(const nlohmann::json& scalar, std::string& out) {
  // Indent -1 keeps the text on one line, false leaves non-ASCII text unescaped, and replace turns
  // ill-formed UTF-8 into U+FFFD instead of throwing.
  out += scalar.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// In the pretty style, a line break and the indentation of `depth`.
void break_line(JsonStyle style, int depth, std::string& out) {
  if (style != JsonStyle::pretty)
    return;
  out += '\n';
  out.append(static_cast<std::size_t>(2 * depth), ' ');
}

void write_as_read(const nlohmann::json& value, JsonStyle style, int depth, std::string& out) {
  if (const auto number = json_number_text(value)) {
    out += *number;
    return;
  }
  if (!value.is_object() && !value.is_array()) {
    write_text_of(value, out);
    return;
  }
  const bool object = value.is_object();
  if (value.empty()) {
    out += object ? "{}" : "[]";
    return;
  }
  out += object ? '{' : '[';
  for (auto member = value.begin(); member != value.end(); ++member) {
    if (member != value.begin())
      out += ',';
    // Each member starts a new line one level deeper, and the closing bracket goes back to
    // `depth`. So pretty {"a":1} gives {, then a line `  "a": 1`, then }.
    break_line(style, depth + 1, out);
    if (object) {
      write_text_of(nlohmann::json(member.key()), out);
      out += style == JsonStyle::pretty ? ": " : ":";
    }
    write_as_read(*member, style, depth + 1, out);
  }
  break_line(style, depth, out);
  out += object ? '}' : ']';
}

}  // namespace

std::string write_json_as_read(const nlohmann::json& value, JsonStyle style) {
  std::string out;
  write_as_read(value, style, 0, out);
  return out;
}

std::string write_json(const nlohmann::ordered_json& value, JsonStyle style) {
  const int indent = style == JsonStyle::pretty ? 2 : -1;
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace rovendal
