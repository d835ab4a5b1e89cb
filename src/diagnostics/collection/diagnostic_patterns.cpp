/*
 * Rewrites Perl-style diagnostic patterns so \s and \d mean Unicode classes, compiles them with
 * RE2, and offers the searches the collection uses: a trimmed first group, a plain match test, the
 * first match's two groups and every non-overlapping match. Callers compile each pattern once with
 * compile_diagnostic_pattern and then pass the compiled RE2 to the search helpers.
 */
#include "diagnostics/collection/diagnostic_patterns.h"

#include <cstdio>
#include <cstdlib>

#include <re2/re2.h>

#include "base/unicode.h"
#include "base/utf8.h"

namespace rovendal::diagnostics {

namespace {

// Unicode White_Space: tab to carriage return, U+0085 and the separators (\p{Z}).
constexpr std::string_view kWhiteSpaceMembers = R"(\t-\r\x{85}\p{Z})";
constexpr std::string_view kDigit = R"(\p{Nd})";

re2::StringPiece piece(std::string_view text) {
  return re2::StringPiece(text.data(), text.size());
}

std::string_view view(const re2::StringPiece& text) {
  return std::string_view(text.data(), text.size());
}

}  // namespace

// A one-pass scan that tracks whether it is inside a character class: "a\sb" becomes
// "a[\t-\r\x{85}\p{Z}]b", while "[^]\s]" keeps the leading ']' as a member and gives
// "[^]\t-\r\x{85}\p{Z}]".
std::string with_unicode_classes(std::string_view perl_pattern) {
  std::string out;
  bool in_class = false;
  for (std::size_t i = 0; i < perl_pattern.size(); ++i) {
    const char c = perl_pattern[i];
    // Every escape is consumed as a pair, so an escaped '[' or ']' never opens or closes a class;
    // a lone trailing backslash falls through and is copied as it is.
    if (c == '\\' && i + 1 < perl_pattern.size()) {
      const char next = perl_pattern[++i];
      if (next == 's') {
        if (in_class)
          out += kWhiteSpaceMembers;
        else
          out += "[" + std::string(kWhiteSpaceMembers) + "]";
      } else if (next == 'd') {
        out += kDigit;
      } else {
        out += c;
        out += next;
      }
      continue;
    }
    if (!in_class && c == '[') {
      in_class = true;
      out += c;
      // A ']' right after '[' or '[^' is a member, not the end of the class.
      if (i + 1 < perl_pattern.size() && perl_pattern[i + 1] == '^')
        out += perl_pattern[++i];
      if (i + 1 < perl_pattern.size() && perl_pattern[i + 1] == ']')
        out += perl_pattern[++i];
      continue;
    }
    if (in_class && c == ']')
      in_class = false;
    out += c;
  }
  return out;
}

std::unique_ptr<re2::RE2> compile_diagnostic_pattern(std::string_view perl_pattern) {
  re2::RE2::Options options;
  options.set_log_errors(false);
  // 64 << 20 is 64 MiB of memory allowed for compiling and matching; log_errors is off because a
  // failure is reported and aborted on just below.
  options.set_max_mem(64 << 20);
  auto compiled = std::make_unique<re2::RE2>(piece(with_unicode_classes(perl_pattern)), options);
  if (!compiled->ok()) {
    std::fprintf(stderr, "diagnostic regex must compile: %s\n", compiled->error().c_str());
    std::abort();
  }
  return compiled;
}

std::optional<std::string> first_capture(std::string_view text, const re2::RE2& pattern) {
  re2::StringPiece groups[2];
  if (!pattern.Match(piece(text), 0, text.size(), re2::RE2::UNANCHORED, groups, 2))
    return std::nullopt;
  // A group that exists but took no part in the match has a null data pointer, which is told apart
  // here from a group that matched empty text.
  if (groups[1].data() == nullptr)
    return std::nullopt;
  return std::string(trim_unicode_white_space(view(groups[1])));
}

bool matches(std::string_view text, const re2::RE2& pattern) {
  return pattern.Match(piece(text), 0, text.size(), re2::RE2::UNANCHORED, nullptr, 0);
}

std::optional<CaptureGroups> first_match(std::string_view text, const re2::RE2& pattern) {
  re2::StringPiece groups[3];
  // At most two groups are captured: a pattern with no groups gives count 1 and empty texts, and
  // one with five groups still fills only first and second.
  const int count = std::min(pattern.NumberOfCapturingGroups(), 2) + 1;
  if (!pattern.Match(piece(text), 0, text.size(), re2::RE2::UNANCHORED, groups, count))
    return std::nullopt;
  CaptureGroups found;
  if (count > 1)
    found.first = std::string(view(groups[1]));
  if (count > 2)
    found.second = std::string(view(groups[2]));
  return found;
}

std::vector<CaptureGroups> all_captures(std::string_view text, const re2::RE2& pattern) {
  std::vector<CaptureGroups> found;
  re2::StringPiece groups[3];
  const int count = std::min(pattern.NumberOfCapturingGroups(), 2) + 1;
  std::size_t position = 0;
  while (position <= text.size() &&
         pattern.Match(piece(text), position, text.size(), re2::RE2::UNANCHORED, groups, count)) {
    CaptureGroups match;
    if (count > 1)
      match.first = std::string(view(groups[1]));
    if (count > 2)
      match.second = std::string(view(groups[2]));
    found.push_back(std::move(match));
    // The match's end is measured from the start of the whole text, since RE2 gives the match as a
    // piece of it.
    const std::size_t end =
        static_cast<std::size_t>(groups[0].data() - text.data()) + groups[0].size();
    if (groups[0].size() == 0) {
      // An empty match: step over one character so the search moves on.
      if (end >= text.size())
        break;
      std::size_t next = end;
      decode_utf8_at(text, next);
      position = next;
    } else {
      position = end;
    }
  }
  return found;
}

}  // namespace rovendal::diagnostics
