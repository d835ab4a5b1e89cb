#pragma once

#include <re2/re2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/redaction/redaction_output.h"

namespace rovendal::diagnostics {

inline constexpr std::string_view kRedacted = "[REDACTED]";

// Scanning helpers that the redaction passes share. Values are scanned by hand after a pattern has
// found the fixed part before them, so a long value is read once; no value runs past the end of
// its line, since a log line is cut or truncated mid-value far more often than a value really
// holds a line break (a JSON string never does).

inline bool is_line_end(char c) {
  return c == '\n' || c == '\r';
}

// Whether an earlier pass already replaced what starts at `index`.
bool starts_with_marker(std::string_view text, std::size_t index);

// Whether `value` is one marker, as a pass wrote it, and nothing else.
bool is_marker(std::string_view value);

// `pattern` with each "~" spelled out as one blank: a Unicode white-space character other than a
// line end (RE2's own \s is ASCII only, and a key and its value never stand on different lines).
std::string spell_out_blanks(std::string_view pattern);

// Options under which a bad pattern is an error value, not a log line.
re2::RE2::Options quiet_options();

// The quotation mark that opens a value: '"' or '\'', written with a backslash when the value
// sits in a JSON document that is itself a JSON string ({\"password\":\"x\"}).
struct Quote {
  char mark = '"';
  bool escaped = false;
};

// The quotation mark that opens a value at `index`, if any.
std::optional<Quote> quote_at(std::string_view text, std::size_t index);

// The next `needle` (two bytes at least) from `from` on; npos when there is none. Faster than
// std::string_view::find where the needle's first byte is frequent in a log (":", "-").
std::size_t find_text(std::string_view text, std::size_t from, std::string_view needle);

// find_text in any ASCII letter case: `needle` is lower case.
std::size_t find_text_folded(std::string_view text, std::size_t from, std::string_view needle);

// The next `a` or `b` from `from` on; npos when there is none.
std::size_t next_of_either(std::string_view text, std::size_t from, char a, char b);

// The quotation mark that a pattern's group captured, if any.
std::optional<Quote> captured_quote(const re2::StringPiece& group);

struct QuotedValue {
  std::size_t end;    // where the value ends
  std::size_t after;  // where the text after the value (and its closing mark) starts
  bool closed;        // whether the closing quotation mark was found on the value's line
};

// A quoted value starting at `from`: up to its closing quotation mark (one that no backslash
// escapes; for an escaped quote, the same escaped mark), the end of the line or, with
// `stop_at_white_space`, white space, whichever comes first.
QuotedValue quoted_value(std::string_view text, std::size_t from, Quote quote,
                         bool stop_at_white_space);

// The end of a run of characters that are neither white space nor one of `stops` (ASCII).
std::size_t unquoted_value_end(std::string_view text, std::size_t from, std::string_view stops);

// The end of the line that `from` is on (its line-end character, or the end of the text).
std::size_t line_end(std::string_view text, std::size_t from);

// Past the blanks (white space other than line ends) from `from`.
std::size_t skip_blanks(std::string_view text, std::size_t from);

// A secret found after a candidate prefix: text[value_start, value_end) is the value to replace,
// and the search goes on at `resume`.
struct FoundValue {
  std::size_t value_start;
  std::size_t value_end;
  std::size_t resume;
};

// Replaces, from left to right, the value that `find_value(text, candidate)` finds at each
// candidate that `next_candidate(text, from)` gives (npos when there are no more) by "[REDACTED]".
// A refused candidate is passed over and the search goes on one byte after it. Answers whether
// anything was replaced (then `out` holds the result).
template <typename NextCandidate, typename FindValue>
bool replace_at_candidates(std::string_view text, std::string& out, NextCandidate next_candidate,
                           FindValue find_value) {
  PassOutput output(text, out);
  std::size_t from = 0;
  while (true) {
    const std::size_t candidate = next_candidate(text, from);
    if (candidate == std::string_view::npos)
      break;
    const std::optional<FoundValue> value = find_value(text, candidate);
    if (!value) {
      from = candidate + 1;
      continue;
    }
    output.replace(value->value_start, value->value_end, kRedacted);
    from = value->resume;
  }
  return output.finish();
}

// Replaces, from left to right, the value that `find_value` finds after each candidate match of
// `prefix` (group 0 and `groups` more, at most 7) by "[REDACTED]". A candidate that `find_value`
// refuses (nullopt) is passed over and the search goes on one byte after its start, as a
// backtracking engine would. Answers whether anything was replaced (then `out` holds the result).
template <typename FindValue>
bool replace_values(std::string_view text, std::string& out, const re2::RE2& prefix, int groups,
                    FindValue find_value) {
  re2::StringPiece found[8];
  return replace_at_candidates(
      text, out,
      [&](std::string_view searched, std::size_t from) {
        if (from >= searched.size() ||
            !prefix.Match(re2::StringPiece(searched.data(), searched.size()), from, searched.size(),
                          re2::RE2::UNANCHORED, found, 1 + groups))
          return std::string_view::npos;
        return static_cast<std::size_t>(found[0].data() - searched.data());
      },
      [&](std::string_view searched, std::size_t start) {
        return find_value(searched, start, start + found[0].size(), found);
      });
}

}  // namespace rovendal::diagnostics
