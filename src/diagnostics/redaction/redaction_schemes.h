#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "diagnostics/redaction/redaction_scan.h"

namespace rovendal::diagnostics {

// A credential written after an HTTP authentication scheme's name ("Bearer abc", "Basic ZGVm").
struct SchemeCredential {
  std::size_t start;      // where the credential starts, after the scheme word and its blanks
  std::size_t end;        // where it ends; `start` when nothing follows on the line
  bool already_redacted;  // it is a marker that an earlier pass wrote
};

// When the text at `from` is a scheme word of the fixed list (Bearer, Basic, Digest, Token, ...,
// in any letter case) followed by blanks, the credential after it: up to white space, one of
// `stops` (ASCII) or a backslash that escapes a quotation mark. Any other word is no scheme.
std::optional<SchemeCredential> credential_after_scheme(std::string_view text, std::size_t from,
                                                        std::string_view stops);

// The end of an unquoted credential from `from`: white space, one of `stops`, or a backslash
// before a quotation mark (the credential sits in a JSON string inside a JSON string).
std::size_t credential_end(std::string_view text, std::size_t from, std::string_view stops);

// The secret in an unquoted value at `start` that runs up to white space or one of `stops` (and,
// with `before_escaped_quote`, a backslash that escapes a quotation mark): the value itself or,
// when it starts with a scheme word followed by a credential, the credential alone, the word kept.
// Nothing when the value is empty or its credential is already redacted.
std::optional<FoundValue> unquoted_secret(std::string_view text, std::size_t start,
                                          std::string_view stops, bool before_escaped_quote);

// The secret argument at `start`, after a credential flag or "Bearer": a quoted text up to its
// closing mark or the end of its line, or else what unquoted_secret finds up to white space or a
// quotation mark. Nothing when it is empty or starts with a marker (an earlier pass replaced it,
// and what follows the marker, such as a parameter after "&", is no part of the secret).
std::optional<FoundValue> argument_secret(std::string_view text, std::size_t start);

}  // namespace rovendal::diagnostics
