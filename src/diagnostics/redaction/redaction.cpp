#include "diagnostics/redaction/redaction.h"

#include <re2/re2.h>

#include <optional>

#include "base/utf8.h"
#include "diagnostics/redaction/redaction_bearer.h"
#include "diagnostics/redaction/redaction_flags.h"
#include "diagnostics/redaction/redaction_jwt.h"
#include "diagnostics/redaction/redaction_keys.h"
#include "diagnostics/redaction/redaction_scan.h"
#include "diagnostics/redaction/redaction_schemes.h"
#include "diagnostics/redaction/redaction_unicode.h"
#include "diagnostics/redaction/redaction_url.h"

namespace rovendal::diagnostics {

namespace {

// Each pattern finds only the fixed part before a secret value; the value itself is scanned by hand
// (redaction_scan.h), so a long value is read once and a refused candidate costs no more than its
// own few bytes. RE2 guarantees linear-time search; its \s and \b are ASCII only, so blanks are
// spelled out ("~") and word boundaries are checked around its matches. Each pattern is compiled
// once, on first use, and shared read-only afterwards.
const re2::RE2& json_member_prefix() {
  static const re2::RE2 pattern(
      spell_out_blanks(
          R"re((?i)"(?:token|access_token|refresh_token|api_key|apikey|secret|password)"~*:~*")re"),
      quiet_options());
  return pattern;
}

const re2::RE2& parameter_prefix() {
  static const re2::RE2 pattern(
      R"re((?i)(?:access_token|refresh_token|token|api_key|apikey|secret|password)=)re",
      quiet_options());
  return pattern;
}

// Group 1 is the quotation mark of a header written as quoted JSON ("Authorization":"Bearer x").
const re2::RE2& bearer_prefix() {
  static const re2::RE2 pattern(spell_out_blanks(R"re((?i)Authorization"?~*:~*("?)Bearer~+)re"),
                                quiet_options());
  return pattern;
}

bool redact_json_members(std::string_view text, std::string& out) {
  return replace_values(text, out, json_member_prefix(), 0,
                        [](std::string_view text, std::size_t, std::size_t prefix_end,
                           const re2::StringPiece*) -> std::optional<FoundValue> {
                          const QuotedValue value = quoted_value(text, prefix_end, Quote{}, false);
                          if (value.end == prefix_end)
                            return std::nullopt;  // an empty value is left alone
                          // The search goes on at the closing quotation mark, which may also
                          // open the next member's name: a second redaction would otherwise find
                          // that member once the first one's output had freed its quotation mark.
                          return FoundValue{prefix_end, value.end, value.end};
                        });
}

bool redact_parameters(std::string_view text, std::string& out) {
  return replace_values(text, out, parameter_prefix(), 0,
                        [](std::string_view text, std::size_t start, std::size_t prefix_end,
                           const re2::StringPiece*) -> std::optional<FoundValue> {
                          if (!is_word_boundary(text, start))
                            return std::nullopt;  // a longer name that merely ends in one of ours
                          // A value that starts with a scheme word keeps the word: only the
                          // credential after it is the secret ("token=Bearer [REDACTED]").
                          return unquoted_secret(text, prefix_end, "&\"'", false);
                        });
}

bool redact_bearer_credentials(std::string_view text, std::string& out) {
  return replace_values(text, out, bearer_prefix(), 1,
                        [](std::string_view text, std::size_t, std::size_t prefix_end,
                           const re2::StringPiece* found) -> std::optional<FoundValue> {
                          const bool quoted = !found[1].empty();
                          const std::size_t value_end =
                              quoted ? quoted_value(text, prefix_end, Quote{}, true).end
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
  // two buffers serve all passes. The later passes leave alone what an earlier one replaced.
  std::string spare;
  for (auto pass : {redact_json_members, redact_parameters, redact_bearer_credentials,
                    redact_jwt_shaped_tokens, redact_key_values, redact_credential_flags,
                    redact_bearer_anywhere, redact_address_passwords}) {
    if (pass(text, spare))
      text.swap(spare);
  }
  return text;
}

}  // namespace rovendal::diagnostics
