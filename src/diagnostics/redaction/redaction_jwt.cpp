#include "diagnostics/redaction/redaction_jwt.h"

#include <optional>

#include "diagnostics/redaction/redaction_output.h"
#include "diagnostics/redaction/redaction_unicode.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::string_view kRedactedJwt = "[REDACTED_JWT]";
// Base64url of `{"`: how a JWT's header and payload, both JSON objects, begin.
constexpr std::string_view kJsonObjectStart = "eyJ";

bool is_token_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

std::size_t run_end(std::string_view text, std::size_t from) {
  while (from < text.size() && is_token_character(text[from]))
    ++from;
  return from;
}

// The tail of a JWT-shaped token after its first run, which ends at `first_end` (the dot after
// it). It is the same for every start inside that run, so it is worked out once per run.
struct Tail {
  std::optional<std::size_t> end;  // the end of the longest token, if any
  bool json_payload = false;       // whether the second run starts like a JSON object too
};

Tail token_tail(std::string_view text, std::size_t first_end) {
  if (first_end >= text.size() || text[first_end] != '.')
    return {};
  const std::size_t second_start = first_end + 1;
  const std::size_t second_end = run_end(text, second_start);
  if (second_end == second_start || second_end >= text.size() || text[second_end] != '.')
    return {};
  const std::size_t third_start = second_end + 1;
  Tail tail;
  tail.json_payload = second_end > second_start + kJsonObjectStart.size() &&
                      text.substr(second_start).starts_with(kJsonObjectStart);
  // Backtrack from the longest third run to the last position (one character at least) where a
  // word boundary holds.
  for (std::size_t end = run_end(text, third_start); end > third_start; --end) {
    if (is_word_boundary(text, end)) {
      tail.end = end;
      break;
    }
  }
  return tail;
}

}  // namespace

bool redact_jwt_shaped_tokens(std::string_view text, std::string& out) {
  PassOutput output(text, out);
  std::size_t from = 0;
  // The run that the last start was in, and its tail.
  std::size_t run_limit = 0;
  Tail tail;
  // A token right after a word character: taken unless a token at a word boundary starts inside it
  // (that one is the token then, as it always was).
  struct Pending {
    std::size_t start;
    std::size_t end;
  };
  std::optional<Pending> pending;
  while (true) {
    const std::size_t start = text.find(kJsonObjectStart, from);
    if (pending && (start == std::string_view::npos || start >= pending->end)) {
      output.replace(pending->start, pending->end, kRedactedJwt);
      from = pending->end;
      pending.reset();
      continue;
    }
    if (start == std::string_view::npos)
      break;
    // A later start inside the run already read has the same first-run end and the same tail.
    if (start + kJsonObjectStart.size() > run_limit) {
      run_limit = run_end(text, start + kJsonObjectStart.size());
      tail = token_tail(text, run_limit);
    }
    // "eyJ" must be followed by at least one more character of the first run.
    if (run_limit == start + kJsonObjectStart.size() || !tail.end) {
      from = run_limit;  // every later start in this run fails alike
      continue;
    }
    if (!is_word_boundary(text, start)) {
      // Right after a word character, only a token whose payload is JSON as well is taken: a word
      // that merely contains the three letters ("heyJude.mp3.bak") is no JWT.
      if (tail.json_payload && !pending)
        pending = Pending{start, *tail.end};
      from = start + 1;
      continue;
    }
    pending.reset();
    output.replace(start, *tail.end, kRedactedJwt);
    from = *tail.end;
  }
  return output.finish();
}

}  // namespace rovendal::diagnostics
