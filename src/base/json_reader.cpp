/*
 * A pull reader over JSON text held in memory, whose errors name a line and a column. The caller
 * steers it: peek_kind says what comes next without consuming it, begin_object/next_member and
 * begin_array/next_element walk containers, and the read_ functions take single values. frames_
 * holds one frame per open container, recording whether its first entry is still to come.
 * read_value builds a whole nlohmann::json from the same steps, and parse_json_value adds the
 * check that nothing follows. The describe_ functions give the wording used in type errors.
 */
#include "base/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/json_number_text.h"
#include "base/utf8.h"

namespace rovendal {

namespace {

bool is_json_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Refused only at the very start of the text; see peek_kind.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// For a well-formed JSON number that a double cannot hold: true when it is too large, false when
// it is too close to zero. Decided by the power of ten of its first significant digit, so
// "1" followed by 400 zeros and "e-1" is too large although its exponent is negative.
bool is_too_large(std::string_view lexeme) {
  if (lexeme.front() == '-')
    lexeme.remove_prefix(1);
  const std::size_t exponent_at = lexeme.find_first_of("eE");
  const std::string_view mantissa = lexeme.substr(0, exponent_at);
  std::int64_t exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view digits = lexeme.substr(exponent_at + 1);
    const bool negative = digits.front() == '-';
    if (digits.front() == '-' || digits.front() == '+')
      digits.remove_prefix(1);
    // Exponent digits are summed with a cap of 10^12. A huge exponent therefore cannot overflow
    // the int64, yet it still lands far beyond any double's range.
    constexpr std::int64_t kFarBeyondAnyDouble = 1'000'000'000'000;
    for (char c : digits)
      exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), kFarBeyondAnyDouble);
    if (negative)
      exponent = -exponent;
  }
  const std::size_t dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
  // The power of ten of the first non-zero whole digit: for "00123", size 5, first_whole 2, power
  // 5 - 2 - 1 = 2.
  const std::size_t first_whole = whole.find_first_not_of('0');
  std::int64_t power = 0;
  if (first_whole != std::string_view::npos) {
    power = static_cast<std::int64_t>(whole.size() - first_whole) - 1;
  } else {
    const std::size_t first_fraction = fraction.find_first_not_of('0');
    if (first_fraction == std::string_view::npos)
      return false;  // zero
    // When every whole digit is zero, the first non-zero fraction digit sets a negative power:
    // "0.004" has first_fraction 2, giving -3.
    power = -static_cast<std::int64_t>(first_fraction) - 1;
  }
  // Example: "0.5e-400" gives power -1 plus exponent -400, which is -401, so the number is too
  // small and not too large.
  return power + exponent >= 0;
}

}  // namespace

JsonReader::JsonReader(std::string_view text, int depth_limit)
    : text_(text), depth_limit_(depth_limit) {}

// Line and column are counted afresh from the start of the text up to pos_ on each call, which is
// linear in the offset. Both start at 1, and the column counts bytes, so a multi-byte UTF-8
// character advances it by several.
TextPosition JsonReader::position() const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  const std::size_t end = pos_ < text_.size() ? pos_ : text_.size();
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return TextPosition{line, end - line_start + 1};
}

Error JsonReader::error_here(std::string_view problem) const {
  return json_error_at(problem, position());
}

// The message carries the position as text, and at_position keeps it on the error as data too.
Error json_error_at(std::string_view problem, TextPosition position) {
  Error error(fmt::format("{} at line {} column {}", problem, position.line, position.column),
              ErrorKind::invalid_data);
  error.at_position(position);
  return error;
}

void JsonReader::skip_white_space() {
  while (!at_end() && is_json_white_space(text_[pos_]))
    ++pos_;
}

Result<JsonValueKind> JsonReader::peek_kind() {
  // pos_ == 0 limits this check to a mark at the very start. Elsewhere the mark's first byte is
  // simply not the start of a value.
  if (pos_ == 0 && text_.starts_with(kByteOrderMark)) {
    return error_here("byte-order mark is not allowed");
  }
  skip_white_space();
  if (at_end())
    return error_here("EOF while parsing a value");
  const char c = text_[pos_];
  // The kind is chosen from the first byte alone. A misspelled literal such as "nul" is caught
  // only when the value is read.
  switch (c) {
    case 'n':
      return JsonValueKind::null;
    case 't':
    case 'f':
      return JsonValueKind::boolean;
    case '"':
      return JsonValueKind::string;
    case '[':
      return JsonValueKind::array;
    case '{':
      return JsonValueKind::object;
    default:
      if (c == '-' || is_digit(c))
        return JsonValueKind::number;
      return error_here("expected value");
  }
}

Result<void> JsonReader::enter(bool is_object) {
  // Depth counts open containers: with a limit of 2, "[[1]]" opens two frames, and the third "["
  // of "[[[1]]]" is refused.
  if (static_cast<int>(frames_.size()) >= depth_limit_) {
    return error_here("recursion limit exceeded");
  }
  // Consumes the opening bracket. The new frame starts with first set to true, so no comma is
  // expected before its first entry.
  ++pos_;
  frames_.push_back(Frame{is_object, true});
  return success();
}

Result<void> JsonReader::begin_object() {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, peek_kind());
  if (kind != JsonValueKind::object)
    return invalid_type("a map");
  return enter(true);
}

Result<std::optional<std::string>> JsonReader::next_member() {
  // Needs an open frame from begin_object or read_value; frames_.back() on an empty stack is not
  // allowed.
  Frame& frame = frames_.back();
  skip_white_space();
  if (at_end())
    return error_here("EOF while parsing an object");
  // A closing brace ends the object and pops its frame, and the empty optional tells the caller no
  // member is left. Before any member, this accepts "{}".
  if (text_[pos_] == '}') {
    ++pos_;
    frames_.pop_back();
    return std::optional<std::string>();
  }
  // After the first member a comma must come, and a brace right after it is refused: "{"a":1,}"
  // fails with trailing comma.
  if (!frame.first) {
    if (text_[pos_] != ',')
      return error_here("expected `,` or `}`");
    ++pos_;
    skip_white_space();
    if (at_end())
      return error_here("EOF while parsing an object");
    if (text_[pos_] == '}')
      return error_here("trailing comma");
  }
  frame.first = false;
  if (text_[pos_] != '"')
    return error_here("key must be a string");
  // Only the key and the colon are consumed. The caller must read the member's value before asking
  // for the next member.
  ROVENDAL_ASSIGN_OR_RETURN(std::string key, read_string_body());
  skip_white_space();
  if (at_end())
    return error_here("EOF while parsing an object");
  if (text_[pos_] != ':')
    return error_here("expected `:`");
  ++pos_;
  return std::optional<std::string>(std::move(key));
}

Result<void> JsonReader::begin_array() {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, peek_kind());
  if (kind != JsonValueKind::array)
    return invalid_type("a sequence");
  return enter(false);
}

Result<bool> JsonReader::next_element() {
  Frame& frame = frames_.back();
  skip_white_space();
  if (at_end())
    return error_here("EOF while parsing a list");
  // As in next_member: a bracket pops the frame, and true leaves pos_ at the next element, after
  // any comma, for the caller to read.
  if (text_[pos_] == ']') {
    ++pos_;
    frames_.pop_back();
    return false;
  }
  if (!frame.first) {
    if (text_[pos_] != ',')
      return error_here("expected `,` or `]`");
    ++pos_;
    skip_white_space();
    if (at_end())
      return error_here("EOF while parsing a list");
    if (text_[pos_] == ']')
      return error_here("trailing comma");
  }
  frame.first = false;
  return true;
}

Result<std::string> JsonReader::read_string() {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, peek_kind());
  if (kind != JsonValueKind::string)
    return invalid_type("a string");
  return read_string_body();
}

// Reads exactly four hexadecimal digits of either case and consumes them: "00e9" gives 0xE9, which
// is 233.
Result<unsigned> JsonReader::read_hex4() {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end())
      return error_here("EOF while parsing a string");
    const char c = text_[pos_];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return error_here("invalid escape");
    }
    value = value * 16 + digit;
    ++pos_;
  }
  return value;
}

Result<void> JsonReader::read_unicode_escape(std::string& out) {
  ROVENDAL_ASSIGN_OR_RETURN(unsigned first, read_hex4());
  if (first >= 0xDC00 && first <= 0xDFFF)
    return error_here("lone trailing surrogate in hex escape");
  if (first < 0xD800 || first > 0xDBFF) {
    append_utf8(out, static_cast<char32_t>(first));
    return success();
  }
  // substr stops at the end of the text, so a text that ends right after the first escape also
  // reports a lone leading surrogate.
  if (text_.substr(pos_, 2) != "\\u")
    return error_here("lone leading surrogate in hex escape");
  pos_ += 2;
  ROVENDAL_ASSIGN_OR_RETURN(unsigned second, read_hex4());
  if (second < 0xDC00 || second > 0xDFFF)
    return error_here("lone leading surrogate in hex escape");
  append_utf8(out, static_cast<char32_t>(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00)));
  return success();
}

Result<std::string> JsonReader::read_string_body() {
  // pos_ must be at the opening quote; callers check the kind first.
  ++pos_;  // the opening quote
  std::string out;
  while (true) {
    if (at_end())
      return error_here("EOF while parsing a string");
    const char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      break;
    }
    // Raw bytes below 0x20 are refused. Bytes from 0x80 up are copied unchanged and checked as
    // UTF-8 once the string ends.
    if (static_cast<unsigned char>(c) < 0x20) {
      return error_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c != '\\') {
      out.push_back(c);
      ++pos_;
      continue;
    }
    ++pos_;
    if (at_end())
      return error_here("EOF while parsing a string");
    const char escape = text_[pos_++];
    switch (escape) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '/':
        out.push_back('/');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u':
        ROVENDAL_TRY(read_unicode_escape(out));
        break;
      default:
        // Steps back so that the error points at the unknown escape letter rather than after it.
        --pos_;
        return error_here("invalid escape");
    }
  }
  // Checked on the whole result, because raw bytes copied above may not form valid UTF-8. The
  // error then points just after the closing quote.
  if (!is_valid_utf8(out))
    return error_here("invalid unicode code point");
  return out;
}

Result<void> JsonReader::expect_literal(std::string_view literal) {
  // On a mismatch, pos_ moves to the first byte that differs so the error points there. "trux"
  // reports expected ident at the "x"; "tru" at the end of the text reports EOF.
  if (text_.substr(pos_, literal.size()) != literal) {
    // Point at the first byte that differs.
    std::size_t i = 0;
    while (pos_ + i < text_.size() && i < literal.size() && text_[pos_ + i] == literal[i])
      ++i;
    pos_ += i;
    if (at_end())
      return error_here("EOF while parsing a value");
    return error_here("expected ident");
  }
  pos_ += literal.size();
  return success();
}

Result<bool> JsonReader::read_bool() {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, peek_kind());
  if (kind != JsonValueKind::boolean)
    return invalid_type("a boolean");
  // peek_kind has seen 't' or 'f', so only the spelling remains to check.
  if (text_[pos_] == 't') {
    ROVENDAL_TRY(expect_literal("true"));
    return true;
  }
  ROVENDAL_TRY(expect_literal("false"));
  return false;
}

Result<void> JsonReader::read_null() {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, peek_kind());
  if (kind != JsonValueKind::null)
    return invalid_type("null");
  return expect_literal("null");
}

Result<JsonNumber> JsonReader::read_number() {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, peek_kind());
  if (kind != JsonValueKind::number)
    return invalid_type("a number");
  // The syntax is checked byte by byte before any conversion. start keeps the whole lexeme, sign
  // included.
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative)
    ++pos_;
  if (at_end())
    return error_here("EOF while parsing a value");
  if (!is_digit(text_[pos_]))
    return error_here("invalid number");
  // A leading zero may not be followed by another digit: "01" is refused, while "0.5" and "0e3"
  // are accepted.
  if (text_[pos_] == '0') {
    ++pos_;
    if (!at_end() && is_digit(text_[pos_]))
      return error_here("invalid number");
  } else {
    while (!at_end() && is_digit(text_[pos_]))
      ++pos_;
  }
  // Any fraction or exponent makes the number floating point, even "1.0" or "1e2".
  bool integral = true;
  if (!at_end() && text_[pos_] == '.') {
    integral = false;
    ++pos_;
    if (at_end())
      return error_here("EOF while parsing a value");
    if (!is_digit(text_[pos_]))
      return error_here("invalid number");
    while (!at_end() && is_digit(text_[pos_]))
      ++pos_;
  }
  if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integral = false;
    ++pos_;
    if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-'))
      ++pos_;
    if (at_end())
      return error_here("EOF while parsing a value");
    if (!is_digit(text_[pos_]))
      return error_here("invalid number");
    while (!at_end() && is_digit(text_[pos_]))
      ++pos_;
  }
  const std::string_view lexeme = text_.substr(start, pos_ - start);
  JsonNumber number;
  // Integers first try the exact 64-bit forms: a non-negative one as unsigned, so
  // 18446744073709551615 fits, and a negative one as int64. One too large for these falls through
  // to a double.
  if (integral) {
    if (!negative) {
      std::uint64_t value = 0;
      auto [ptr, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
      if (ec == std::errc() && ptr == lexeme.data() + lexeme.size()) {
        number.kind = JsonNumber::Kind::unsigned_integer;
        number.unsigned_value = value;
        return number;
      }
    } else {
      std::int64_t value = 0;
      auto [ptr, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
      if (ec == std::errc() && ptr == lexeme.data() + lexeme.size()) {
        // "-0" parses as the signed value 0 and so is kept as the unsigned integer 0.
        number.kind =
            value < 0 ? JsonNumber::Kind::negative_integer : JsonNumber::Kind::unsigned_integer;
        number.negative_value = value;
        number.unsigned_value = value < 0 ? 0 : static_cast<std::uint64_t>(value);
        return number;
      }
    }
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
  // from_chars reports both too large and too small as result_out_of_range, so is_too_large tells
  // the two apart from the text.
  if (ec == std::errc::result_out_of_range) {
    // Too small to represent reads as zero; too large is refused.
    if (is_too_large(lexeme))
      return error_here("number out of range");
    // The zero keeps its sign: "-1e-400" reads as -0.0.
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || !std::isfinite(value)) {
    return error_here("number out of range");
  }
  number.kind = JsonNumber::Kind::floating_point;
  number.floating_value = value;
  return number;
}

Result<void> JsonReader::skip_value() {
  // Skipping builds the value and drops it, so skipped text is checked as fully as read text,
  // depth limit included.
  ROVENDAL_ASSIGN_OR_RETURN(nlohmann::json ignored, read_value());
  (void)ignored;
  return success();
}

Result<nlohmann::json> JsonReader::read_value(JsonNumberForm numbers) {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, peek_kind());
  switch (kind) {
    case JsonValueKind::null:
      ROVENDAL_TRY(read_null());
      return nlohmann::json(nullptr);
    case JsonValueKind::boolean: {
      ROVENDAL_ASSIGN_OR_RETURN(bool value, read_bool());
      return nlohmann::json(value);
    }
    case JsonValueKind::string: {
      ROVENDAL_ASSIGN_OR_RETURN(std::string value, read_string_body());
      return nlohmann::json(std::move(value));
    }
    case JsonValueKind::number: {
      // peek_kind has already skipped white space, so the text kept from start is the number
      // alone.
      const std::size_t start = pos_;
      ROVENDAL_ASSIGN_OR_RETURN(JsonNumber number, read_number());
      // as_written keeps the exact text, so the number is written back unchanged even where a
      // double would not hold it exactly. read_number has still checked its syntax and refused one
      // out of range.
      if (numbers == JsonNumberForm::as_written)
        return json_number_as_written(text_.substr(start, pos_ - start));
      switch (number.kind) {
        case JsonNumber::Kind::unsigned_integer:
          return nlohmann::json(number.unsigned_value);
        case JsonNumber::Kind::negative_integer:
          return nlohmann::json(number.negative_value);
        case JsonNumber::Kind::floating_point:
          return nlohmann::json(number.floating_value);
      }
      break;
    }
    case JsonValueKind::array: {
      // No kind check is repeated here, unlike begin_array, since peek_kind has just returned
      // array.
      ROVENDAL_TRY(enter(false));
      nlohmann::json array = nlohmann::json::array();
      while (true) {
        ROVENDAL_ASSIGN_OR_RETURN(bool more, next_element());
        if (!more)
          break;
        ROVENDAL_ASSIGN_OR_RETURN(nlohmann::json element, read_value(numbers));
        array.push_back(std::move(element));
      }
      return array;
    }
    case JsonValueKind::object: {
      ROVENDAL_TRY(enter(true));
      // nlohmann's default object keeps its members sorted by name, so the order they had in the
      // text is lost.
      nlohmann::json object = nlohmann::json::object();
      while (true) {
        ROVENDAL_ASSIGN_OR_RETURN(std::optional<std::string> key, next_member());
        if (!key)
          break;
        ROVENDAL_ASSIGN_OR_RETURN(nlohmann::json member, read_value(numbers));
        object[*key] = std::move(member);  // a repeated name keeps its last value
      }
      return object;
    }
  }
  return error_here("expected value");
}

Result<void> JsonReader::finish() {
  skip_white_space();
  if (!at_end())
    return error_here("trailing characters");
  return success();
}

// To name what was found, a scalar is read to its end, so the error points just after it. A
// malformed string or number reports that fault instead. A container is not read, so the error
// points at its opening bracket. Example: read_string on 5 gives "invalid type: integer `5`,
// expected a string".
Error JsonReader::invalid_type(std::string_view expected) {
  std::string found;
  auto kind = peek_kind();
  if (!kind.ok())
    return std::move(kind).error();
  switch (*kind) {
    case JsonValueKind::null: {
      auto read = read_null();
      if (!read.ok())
        return std::move(read).error();
      found = "null";
      break;
    }
    case JsonValueKind::boolean: {
      auto read = read_bool();
      if (!read.ok())
        return std::move(read).error();
      found = *read ? "boolean `true`" : "boolean `false`";
      break;
    }
    case JsonValueKind::number: {
      auto read = read_number();
      if (!read.ok())
        return std::move(read).error();
      found = describe_json_number(*read);
      break;
    }
    case JsonValueKind::string: {
      auto read = read_string_body();
      if (!read.ok())
        return std::move(read).error();
      found = describe_json_string(*read);
      break;
    }
    case JsonValueKind::array:
      found = "sequence";
      break;
    case JsonValueKind::object:
      found = "map";
      break;
  }
  return error_here(fmt::format("invalid type: {}, expected {}", found, expected));
}

Error JsonReader::invalid_value(std::string_view found, std::string_view expected) const {
  return error_here(fmt::format("invalid value: {}, expected {}", found, expected));
}

Error JsonReader::invalid_length(std::size_t length, std::string_view expected) const {
  return error_here(fmt::format("invalid length {}, expected {}", length, expected));
}

// Uses the reader's default depth limit. finish refuses anything but white space after the single
// value.
Result<nlohmann::json> parse_json_value(std::string_view text, JsonNumberForm numbers) {
  JsonReader reader(text);
  ROVENDAL_ASSIGN_OR_RETURN(nlohmann::json value, reader.read_value(numbers));
  ROVENDAL_TRY(reader.finish());
  return value;
}

std::string describe_json_number(const JsonNumber& number) {
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      return fmt::format("integer `{}`", number.unsigned_value);
    case JsonNumber::Kind::negative_integer:
      return fmt::format("integer `{}`", number.negative_value);
    case JsonNumber::Kind::floating_point: {
      // A double printed without a dot, an exponent or the "n" of nan or inf gets ".0" added, so
      // 3.0 reads "floating point `3.0`" and does not look like an integer.
      std::string text = fmt::format("{}", number.floating_value);
      if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
      return fmt::format("floating point `{}`", text);
    }
  }
  return {};
}

std::string describe_json_string(std::string_view text) {
  // The text is quoted and escaped as JSON. The replace handler puts U+FFFD in place of invalid
  // UTF-8 instead of throwing.
  return "string " + nlohmann::json(std::string(text))
                         .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Same wording as invalid_type, for values already parsed. A non-negative signed integer is
// described as the unsigned one it equals, so 5 reads the same whichever way it is stored.
std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_unsigned:
      return describe_json_number(
          {JsonNumber::Kind::unsigned_integer, value.get<std::uint64_t>(), 0, 0});
    case nlohmann::json::value_t::number_integer: {
      const auto n = value.get<std::int64_t>();
      if (n >= 0) {
        return describe_json_number(
            {JsonNumber::Kind::unsigned_integer, static_cast<std::uint64_t>(n), 0, 0});
      }
      return describe_json_number({JsonNumber::Kind::negative_integer, 0, n, 0});
    }
    case nlohmann::json::value_t::number_float:
      return describe_json_number({JsonNumber::Kind::floating_point, 0, 0, value.get<double>()});
    case nlohmann::json::value_t::string:
      return describe_json_string(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    // Binary values fall here, numbers kept as written among them.
    default:
      return "unknown value";
  }
}

}  // namespace rovendal
