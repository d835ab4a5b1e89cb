/*
 * Redacts the credential after any free-standing "Bearer": a letter-case-blind search proposes
 * each occurrence, bearer_credential accepts it only at a word boundary and before blanks, and
 * argument_secret reads the credential, whose span replace_at_candidates writes into `out`.
 */
#include "diagnostics/redaction/redaction_bearer.h"

#include <optional>

#include "diagnostics/redaction/redaction_scan.h"
#include "diagnostics/redaction/redaction_schemes.h"
#include "diagnostics/redaction/redaction_unicode.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::string_view kBearer = "bearer";

std::optional<FoundValue> bearer_credential(std::string_view text, std::size_t word) {
  // A word character before it ("xBearer abc") means a longer word, so it is skipped.
  if (!is_word_boundary(text, word))
    return std::nullopt;
  const std::size_t word_end = word + kBearer.size();
  const std::size_t start = skip_blanks(text, word_end);
  if (start == word_end)
    return std::nullopt;  // "Bearer" at the line end, or a longer word ("Bearers", "Bearer-x")
  return argument_secret(text, start);
}

}  // namespace

bool redact_bearer_anywhere(std::string_view text, std::string& out) {
  return replace_at_candidates(
      text, out,
      [](std::string_view text, std::size_t from) { return find_text_folded(text, from, kBearer); },
      bearer_credential);
}

}  // namespace rovendal::diagnostics
