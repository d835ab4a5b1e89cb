#include "diagnostics/redaction/redaction_flags.h"

#include <optional>

#include "diagnostics/redaction/redaction_key_names.h"
#include "diagnostics/redaction/redaction_scan.h"
#include "diagnostics/redaction/redaction_schemes.h"
#include "diagnostics/redaction/redaction_unicode.h"

namespace rovendal::diagnostics {

namespace {

// No flag name is longer than this (the longest key's letters, joined); a longer run is read no
// further, so a long run of dashes and letters is not read again for each "--" in it.
constexpr std::size_t kLongestFlagName = 40;

bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_name_character(char c) {
  return is_ascii_alphanumeric(c) || c == '-' || c == '_' || c == '.';
}

// Where the name of the flag whose "--" is at `dashes` ends, when it names a secret key.
std::optional<std::size_t> credential_flag_name_end(std::string_view text, std::size_t dashes) {
  if (dashes > 0 && (text[dashes - 1] == '-' || is_word_boundary(text, dashes)))
    return std::nullopt;
  const std::size_t name_start = dashes + 2;
  std::size_t name_end = name_start;
  while (name_end < text.size() && name_end - name_start <= kLongestFlagName &&
         is_name_character(text[name_end]))
    ++name_end;
  if (name_end == name_start || !is_ascii_alphanumeric(text[name_start]) ||
      !is_ascii_alphanumeric(text[name_end - 1]) ||
      (name_end < text.size() && is_name_character(text[name_end])))
    return std::nullopt;
  const std::optional<KeyName> name = secret_key_before(text, name_end, name_start);
  if (!name || name->start != name_start || name->key->shape == SecretValueShape::address_query)
    return std::nullopt;
  return name_end;
}

std::optional<FoundValue> flag_value(std::string_view text, std::size_t dashes) {
  const std::optional<std::size_t> name_end = credential_flag_name_end(text, dashes);
  if (!name_end)
    return std::nullopt;
  const std::size_t start = skip_blanks(text, *name_end);
  if (start == *name_end || start >= text.size() || text[start] == '-')
    return std::nullopt;  // "--password=", "--password --verbose"
  return argument_secret(text, start);
}

}  // namespace

bool redact_credential_flags(std::string_view text, std::string& out) {
  return replace_at_candidates(
      text, out,
      [](std::string_view text, std::size_t from) { return find_text(text, from, "--"); },
      flag_value);
}

}  // namespace rovendal::diagnostics
