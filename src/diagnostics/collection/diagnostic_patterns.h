#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace rovendal::diagnostics {

// The diagnostic patterns are written in the usual Perl-style syntax, where \s is Unicode white
// space and \d a Unicode decimal digit. RE2 reads both as ASCII classes, so before compiling, each
// \s (also inside a character class) becomes the Unicode White_Space set and each \d becomes
// \p{Nd}. Everything else is RE2's own syntax, which runs in time linear in the text.
std::string with_unicode_classes(std::string_view perl_pattern);

// Compiles a constant pattern after `with_unicode_classes`. A constant that does not compile is a
// programming error: it aborts with "diagnostic regex must compile".
std::unique_ptr<re2::RE2> compile_diagnostic_pattern(std::string_view perl_pattern);

// Group 1 of the leftmost match, trimmed of Unicode white space; nothing without a match or when
// group 1 took no part.
std::optional<std::string> first_capture(std::string_view text, const re2::RE2& pattern);

// Whether the pattern matches anywhere in the text.
bool matches(std::string_view text, const re2::RE2& pattern);

// Group 1 (and group 2 when the pattern has one) of every non-overlapping match, in text order.
// A group that took no part gives an empty text.
struct CaptureGroups {
  std::string first;
  std::string second;
};
std::vector<CaptureGroups> all_captures(std::string_view text, const re2::RE2& pattern);

// Group 1 and 2 of the leftmost match.
std::optional<CaptureGroups> first_match(std::string_view text, const re2::RE2& pattern);

}  // namespace rovendal::diagnostics
