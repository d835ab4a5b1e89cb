#include "diagnostics/redaction.h"

#include <re2/re2.h>

#include <algorithm>
#include <optional>

#include "base/utf8.h"
#include "base/white_space.h"
#include "diagnostics/redaction_jwt.h"
#include "diagnostics/redaction_output.h"
#include "diagnostics/redaction_unicode.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::string_view kRedacted = "[REDACTED]";

// Each pattern finds only the fixed part before a secret value; the value itself is scanned by hand
// (below), so a long value is read once and a refused candidate costs no more than its own few
// bytes. RE2 guarantees linear-time search; its \s and \b are ASCII only, so white space is spelled
// out (kWhiteSpaceClass) and word boundaries are checked around its matches.
std::string spell_out_white_space(std::string_view pattern) {
  std::string out;
  for (char c : pattern) {
    if (c == '~')
      out += kWhiteSpaceClass;
    else
      out += c;
  }
  return out;
}

re2::RE2::Options quiet() {
  re2::RE2::Options options;
  options.set_log_errors(false);
  return options;
}

// "~" stands for one Unicode white-space character in these patterns. Each is compiled once, on
// first use, and shared read-only afterwards.
const re2::RE2& json_member_prefix() {
  static const re2::RE2 pattern(
      spell_out_white_space(
          R"re((?i)"(?:token|access_token|refresh_token|api_key|apikey|secret|password)"~*:~*")re"),
      quiet());
  return pattern;
}

const re2::RE2& parameter_prefix() {
  static const re2::RE2 pattern(
      R"re((?i)(?:access_token|refresh_token|token|api_key|apikey|secret|password)=)re", quiet());
  return pattern;
}

// Group 1 is the quotation mark of a header written as quoted JSON ("Authorization":"Bearer x").
const re2::RE2& bearer_prefix() {
  static const re2::RE2 pattern(
      spell_out_white_space(R"re((?i)Authorization"?~*:~*("?)Bearer~+)re"), quiet());
  return pattern;
}

// The end of a quoted value starting at `from`: the first quotation mark no backslash escapes,
// or, with `stop_at_white_space`, white space before it; the end of the text when there is none.
std::size_t quoted_value_end(std::string_view text, std::size_t from, bool stop_at_white_space) {
  std::size_t i = from;
  while (i < text.size() && text[i] != '"') {
    if (text[i] == '\\') {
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
  return i < text.size() ? i : text.size();
}

// The end of a run of characters that are neither white space nor one of `stops` (ASCII).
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

// A secret found after a candidate prefix: text[value_start, value_end) is the value to replace,
// and the search goes on at `resume`.
struct FoundValue {
  std::size_t value_start;
  std::size_t value_end;
  std::size_t resume;
};

// Replaces, from left to right, the value that `find_value` finds after each candidate match of
// `prefix` (group 0 and `groups` more) by "[REDACTED]". A candidate that `find_value` refuses
// (nullopt) is passed over and the search goes on one byte after its start, as a backtracking
// engine would. Answers whether anything was replaced (then `out` holds the result).
template <typename FindValue>
bool replace_values(std::string_view text, std::string& out, const re2::RE2& prefix, int groups,
                    FindValue find_value) {
  PassOutput output(text, out);
  std::size_t from = 0;
  re2::StringPiece found[2];
  while (from < text.size() && prefix.Match(re2::StringPiece(text.data(), text.size()), from,
                                            text.size(), re2::RE2::UNANCHORED, found, 1 + groups)) {
    const auto start = static_cast<std::size_t>(found[0].data() - text.data());
    const std::optional<FoundValue> value = find_value(text, start, start + found[0].size(), found);
    if (!value) {
      from = start + 1;
      continue;
    }
    output.replace(value->value_start, value->value_end, kRedacted);
    from = value->resume;
  }
  return output.finish();
}

bool redact_json_members(std::string_view text, std::string& out) {
  return replace_values(
      text, out, json_member_prefix(), 0,
      [](std::string_view text, std::size_t, std::size_t prefix_end,
         const re2::StringPiece*) -> std::optional<FoundValue> {
        const std::size_t value_end = quoted_value_end(text, prefix_end, false);
        if (value_end == prefix_end)
          return std::nullopt;  // an empty value is left alone
        // The closing quotation mark stays and belongs to this match.
        return FoundValue{prefix_end, value_end, std::min(value_end + 1, text.size())};
      });
}

bool redact_parameters(std::string_view text, std::string& out) {
  return replace_values(text, out, parameter_prefix(), 0,
                        [](std::string_view text, std::size_t start, std::size_t prefix_end,
                           const re2::StringPiece*) -> std::optional<FoundValue> {
                          if (!is_word_boundary(text, start))
                            return std::nullopt;  // a longer name that merely ends in one of ours
                          const std::size_t value_end =
                              unquoted_value_end(text, prefix_end, "&\"'");
                          if (value_end == prefix_end)
                            return std::nullopt;
                          return FoundValue{prefix_end, value_end, value_end};
                        });
}

bool redact_bearer_credentials(std::string_view text, std::string& out) {
  return replace_values(text, out, bearer_prefix(), 1,
                        [](std::string_view text, std::size_t, std::size_t prefix_end,
                           const re2::StringPiece* found) -> std::optional<FoundValue> {
                          const bool quoted = !found[1].empty();
                          const std::size_t value_end =
                              quoted ? quoted_value_end(text, prefix_end, true)
                                     : unquoted_value_end(text, prefix_end, "");
                          if (value_end == prefix_end)
                            return std::nullopt;
                          return FoundValue{prefix_end, value_end, value_end};
                        });
}

}  // namespace

std::string redact_secrets(std::string text) {
  if (!is_valid_utf8(text))
    text = utf8_lossy(text);
  // Each pass reads `text` and writes into `spare`; a pass that replaced something swaps them, so
  // two buffers serve all four passes.
  std::string spare;
  for (auto pass : {redact_json_members, redact_parameters, redact_bearer_credentials,
                    redact_jwt_shaped_tokens}) {
    if (pass(text, spare))
      text.swap(spare);
  }
  return text;
}

}  // namespace rovendal::diagnostics
