#pragma once

#include <cstddef>
#include <string_view>

namespace rovendal::diagnostics {

// Unicode White_Space but for the line ends "\n" and "\r", as an RE2 character class (RE2's own
// \s is ASCII only): a blank, which keeps a match on its line.
inline constexpr std::string_view kBlankClass =
    R"([\t\x0B\x0C \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}])";

// A word character as Unicode regular expressions mean it (UTS #18 \w): Alphabetic, a mark, a
// decimal digit, a connector punctuation or a join control.
bool is_unicode_word_character(char32_t c);

// The code point that ends just before `index` in UTF-8 `text`; nothing at the start of the text.
// Answers -1 for no code point.
long code_point_before(std::string_view text, std::size_t index);

// The code point that starts at `index`; -1 at the end of the text. `length` receives its size in
// bytes (0 at the end).
long code_point_at(std::string_view text, std::size_t index, std::size_t& length);

// A Unicode word boundary at `index`: a word character on exactly one side of it (the start and the
// end of the text count as non-word).
bool is_word_boundary(std::string_view text, std::size_t index);

}  // namespace rovendal::diagnostics
