#include "diagnostics/redaction/redaction_scan.h"

#include "base/white_space.h"
#include "diagnostics/redaction/redaction_unicode.h"

namespace rovendal::diagnostics {

bool starts_with_marker(std::string_view text, std::size_t index) {
  return text.substr(index).starts_with("[REDACTED");
}

std::string spell_out_blanks(std::string_view pattern) {
  std::string out;
  for (char c : pattern) {
    if (c == '~')
      out += kBlankClass;
    else
      out += c;
  }
  return out;
}

re2::RE2::Options quiet_options() {
  re2::RE2::Options options;
  options.set_log_errors(false);
  return options;
}

std::optional<Quote> captured_quote(const re2::StringPiece& group) {
  if (group.empty())
    return std::nullopt;
  return Quote{group[group.size() - 1], group.size() == 2};
}

namespace {

// The backslashes right before `index`, back to `from` at most.
std::size_t backslashes_before(std::string_view text, std::size_t from, std::size_t index) {
  std::size_t count = 0;
  while (index > from + count && text[index - count - 1] == '\\')
    ++count;
  return count;
}

// An escaped value ends at the same escaped mark (one backslash before it). A mark after three
// backslashes is a quotation mark inside the value; one after none or two ends the enclosing
// string, and the value with it.
QuotedValue escaped_quoted_value(std::string_view text, std::size_t from, char mark) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (is_line_end(text[i]))
      return {i, i, false};
    if (text[i] != mark)
      continue;
    const std::size_t backslashes = backslashes_before(text, from, i);
    if (backslashes == 1)
      return {i - 1, i + 1, true};
    if (backslashes % 2 == 0)
      return {i, i, false};
  }
  return {text.size(), text.size(), false};
}

}  // namespace

QuotedValue quoted_value(std::string_view text, std::size_t from, Quote quote,
                         bool stop_at_white_space) {
  if (quote.escaped)
    return escaped_quoted_value(text, from, quote.mark);
  std::size_t i = from;
  while (i < text.size() && text[i] != quote.mark && !is_line_end(text[i])) {
    // A backslash escapes the next character, but never a line end.
    if (text[i] == '\\' && i + 1 < text.size() && !is_line_end(text[i + 1])) {
      i += 2;
      continue;
    }
    std::size_t length = 1;
    if (stop_at_white_space) {
      const long c = code_point_at(text, i, length);
      if (is_unicode_white_space(static_cast<char32_t>(c)))
        break;
    }
    i += length;
  }
  if (i >= text.size())
    return {text.size(), text.size(), false};
  const bool closed = text[i] == quote.mark;
  return {i, closed ? i + 1 : i, closed};
}

std::size_t unquoted_value_end(std::string_view text, std::size_t from, std::string_view stops) {
  std::size_t i = from;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (is_unicode_white_space(byte) || stops.find(static_cast<char>(byte)) != stops.npos)
        break;
      ++i;
      continue;
    }
    std::size_t length = 1;
    if (is_unicode_white_space(static_cast<char32_t>(code_point_at(text, i, length))))
      break;
    i += length;
  }
  return i;
}

std::size_t line_end(std::string_view text, std::size_t from) {
  const std::size_t end = text.find_first_of("\r\n", from);
  return end == std::string_view::npos ? text.size() : end;
}

std::size_t skip_blanks(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && !is_line_end(text[i])) {
    std::size_t length = 1;
    if (!is_unicode_white_space(static_cast<char32_t>(code_point_at(text, i, length))))
      break;
    i += length;
  }
  return i;
}

}  // namespace rovendal::diagnostics
