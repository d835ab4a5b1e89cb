#include "diagnostics/redaction_jwt.h"

#include <optional>

#include "diagnostics/redaction_output.h"
#include "diagnostics/redaction_unicode.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::string_view kRedactedJwt = "[REDACTED_JWT]";

bool is_token_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

std::size_t run_end(std::string_view text, std::size_t from) {
  while (from < text.size() && is_token_character(text[from]))
    ++from;
  return from;
}

// The end of the longest JWT-shaped token whose first run ends at `first_end` (the dot after it),
// or nothing. The tail after the first run is the same for every start inside that run.
std::optional<std::size_t> token_end(std::string_view text, std::size_t first_end) {
  if (first_end >= text.size() || text[first_end] != '.')
    return std::nullopt;
  const std::size_t second_start = first_end + 1;
  const std::size_t second_end = run_end(text, second_start);
  if (second_end == second_start || second_end >= text.size() || text[second_end] != '.')
    return std::nullopt;
  const std::size_t third_start = second_end + 1;
  // Backtrack from the longest third run to the last position (one character at least) where a
  // word boundary holds.
  for (std::size_t end = run_end(text, third_start); end > third_start; --end) {
    if (is_word_boundary(text, end))
      return end;
  }
  return std::nullopt;
}

}  // namespace

bool redact_jwt_shaped_tokens(std::string_view text, std::string& out) {
  PassOutput output(text, out);
  std::size_t from = 0;
  while (true) {
    const std::size_t start = text.find("eyJ", from);
    if (start == std::string_view::npos)
      break;
    if (!is_word_boundary(text, start)) {
      from = start + 1;
      continue;
    }
    const std::size_t first_end = run_end(text, start + 3);
    // "eyJ" must be followed by at least one more character of the first run.
    const std::optional<std::size_t> end =
        first_end > start + 3 ? token_end(text, first_end) : std::nullopt;
    if (!end) {
      from = first_end;  // every later start in this run has the same tail, so fails alike
      continue;
    }
    output.replace(start, *end, kRedactedJwt);
    from = *end;
  }
  return output.finish();
}

}  // namespace rovendal::diagnostics
