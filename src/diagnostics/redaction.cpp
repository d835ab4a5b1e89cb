#include "diagnostics/redaction.h"

#include <re2/re2.h>

#include <optional>

#include "base/utf8.h"
#include "base/white_space.h"
#include "diagnostics/redaction_jwt.h"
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

// What replaces one found secret: text[start, end) becomes `replacement`.
struct Replacement {
  std::size_t end;
  std::string replacement;
};

// Replaces, from left to right, every non-overlapping match that `expand` makes of a candidate
// `prefix` match (group 0 and `groups` more). A candidate that `expand` refuses (nullopt) is passed
// over, and the search goes on one byte after its start, as a backtracking engine would. Answers
// nothing when no match was found.
template <typename Expand>
std::optional<std::string> replace_matches(std::string_view text, const re2::RE2& prefix,
                                           int groups, Expand expand) {
  std::optional<std::string> out;
  std::size_t copied = 0;
  std::size_t from = 0;
  re2::StringPiece found[2];
  while (from < text.size() && prefix.Match(re2::StringPiece(text.data(), text.size()), from,
                                            text.size(), re2::RE2::UNANCHORED, found, 1 + groups)) {
    const auto start = static_cast<std::size_t>(found[0].data() - text.data());
    const std::size_t prefix_end = start + found[0].size();
    std::optional<Replacement> replaced = expand(text, start, prefix_end, found);
    if (!replaced) {
      from = start + 1;
      continue;
    }
    if (!out) {
      out.emplace();
      out->reserve(text.size());
    }
    out->append(text.substr(copied, start - copied));
    out->append(replaced->replacement);
    copied = replaced->end;
    from = replaced->end;
  }
  if (out)
    out->append(text.substr(copied));
  return out;
}

std::optional<std::string> redact_json_members(std::string_view text) {
  return replace_matches(text, json_member_prefix(), 0,
                         [](std::string_view text, std::size_t start, std::size_t prefix_end,
                            const re2::StringPiece*) -> std::optional<Replacement> {
                           const std::size_t value_end = quoted_value_end(text, prefix_end, false);
                           if (value_end == prefix_end)
                             return std::nullopt;  // an empty value is left alone
                           std::string replacement(text.substr(start, prefix_end - start));
                           replacement += kRedacted;
                           std::size_t end = value_end;
                           if (end < text.size()) {  // the closing quotation mark
                             replacement += '"';
                             ++end;
                           }
                           return Replacement{end, std::move(replacement)};
                         });
}

std::optional<std::string> redact_parameters(std::string_view text) {
  return replace_matches(text, parameter_prefix(), 0,
                         [](std::string_view text, std::size_t start, std::size_t prefix_end,
                            const re2::StringPiece*) -> std::optional<Replacement> {
                           if (!is_word_boundary(text, start))
                             return std::nullopt;  // a longer name that merely ends in one of ours
                           const std::size_t value_end =
                               unquoted_value_end(text, prefix_end, "&\"'");
                           if (value_end == prefix_end)
                             return std::nullopt;
                           std::string replacement(text.substr(start, prefix_end - start));
                           replacement += kRedacted;
                           return Replacement{value_end, std::move(replacement)};
                         });
}

std::optional<std::string> redact_bearer_credentials(std::string_view text) {
  return replace_matches(text, bearer_prefix(), 1,
                         [](std::string_view text, std::size_t start, std::size_t prefix_end,
                            const re2::StringPiece* found) -> std::optional<Replacement> {
                           const bool quoted = !found[1].empty();
                           const std::size_t value_end =
                               quoted ? quoted_value_end(text, prefix_end, true)
                                      : unquoted_value_end(text, prefix_end, "");
                           if (value_end == prefix_end)
                             return std::nullopt;
                           std::string replacement(text.substr(start, prefix_end - start));
                           replacement += kRedacted;
                           return Replacement{value_end, std::move(replacement)};
                         });
}

}  // namespace

std::string redact_secrets(std::string_view text) {
  std::string current = is_valid_utf8(text) ? std::string(text) : utf8_lossy(text);
  for (auto pass : {redact_json_members, redact_parameters, redact_bearer_credentials,
                    redact_jwt_shaped_tokens}) {
    if (std::optional<std::string> changed = pass(current))
      current = std::move(*changed);
  }
  return current;
}

}  // namespace rovendal::diagnostics
