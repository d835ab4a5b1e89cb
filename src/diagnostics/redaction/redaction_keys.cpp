#include "diagnostics/redaction/redaction_keys.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/white_space.h"
#include "diagnostics/redaction/redaction_key_names.h"
#include "diagnostics/redaction/redaction_scan.h"
#include "diagnostics/redaction/redaction_schemes.h"
#include "diagnostics/redaction/redaction_unicode.h"

namespace rovendal::diagnostics {

namespace {

// A secret's key found before a separator: where its name starts, which key it is and the
// quotation mark around it, if any.
struct Key {
  std::size_t start;
  const SecretKey* key;
  std::optional<Quote> quote;
};

char fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_lower_case(char c) {
  return c >= 'a' && c <= 'z';
}

// `text` starts with `name` (lower case) in any letter case.
bool starts_with_folded(std::string_view text, std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (fold(text[i]) != name[i])
      return false;
  }
  return true;
}

std::size_t utf8_length(long code_point) {
  return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
}

// Where the blanks before `end` start.
std::size_t blanks_start(std::string_view text, std::size_t end) {
  while (end > 0) {
    const auto byte = static_cast<unsigned char>(text[end - 1]);
    if (byte == ' ' || byte == '\t') {
      --end;
      continue;
    }
    if (byte < 0x80 && byte != 0x0B && byte != 0x0C)
      break;
    const long c = code_point_before(text, end);
    if (!is_unicode_white_space(static_cast<char32_t>(c)))
      break;
    end -= utf8_length(c);
  }
  return end;
}

// The key of an address's query ("?key=", "&key="), which counts nowhere else.
bool is_query_parameter(std::string_view text, std::size_t name_start, std::size_t name_end,
                        std::size_t separator) {
  return name_start > 0 && (text[name_start - 1] == '?' || text[name_start - 1] == '&') &&
         name_end == separator && text[separator] == '=';
}

// The key whose name (with its closing quotation mark and blanks) ends right before the separator
// at `separator`.
std::optional<Key> key_before(std::string_view text, std::size_t separator) {
  std::size_t end = blanks_start(text, separator);
  std::optional<Quote> quote;
  if (end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'')) {
    quote = Quote{text[end - 1], end >= 2 && text[end - 2] == '\\'};
    end -= quote->escaped ? 2 : 1;
  }
  const std::optional<KeyName> name = secret_key_before(text, end);
  if (!name)
    return std::nullopt;
  if (name->key->shape == SecretValueShape::address_query) {
    if (quote || !is_query_parameter(text, name->start, end, separator))
      return std::nullopt;
  } else if (quote) {
    // The same mark, escaped alike, opens the name.
    const std::size_t mark_size = quote->escaped ? 2 : 1;
    if (name->start < mark_size || text[name->start - 1] != quote->mark ||
        (quote->escaped && text[name->start - 2] != '\\'))
      return std::nullopt;
  }
  return Key{name->start, name->key, quote};
}

bool is_plain_literal(std::string_view value) {
  static constexpr std::array<std::string_view, 6> kLiterals = {"null", "none",  "nil",
                                                                "true", "false", "undefined"};
  return std::any_of(kLiterals.begin(), kLiterals.end(), [&](std::string_view literal) {
    return value.size() == literal.size() && starts_with_folded(value, literal);
  });
}

// Prose after a key rather than a secret: a word of lower-case ASCII letters at `start`, followed
// by one space and another such word ("Invalid token: signature mismatch"), which is not itself
// the next key ("password: secret user: bob").
bool is_prose(std::string_view text, std::size_t start) {
  std::size_t i = start;
  while (i < text.size() && is_ascii_lower_case(text[i]))
    ++i;
  if (i == start || i + 1 >= text.size() || text[i] != ' ' || !is_ascii_lower_case(text[i + 1]))
    return false;
  i += 1;
  while (i < text.size() && is_ascii_lower_case(text[i]))
    ++i;
  i = skip_blanks(text, i);
  return i >= text.size() || (text[i] != ':' && text[i] != '=');
}

bool is_scheme_character(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
         c == '+';
}

constexpr std::string_view kValueStops = "\"',;&";

std::optional<FoundValue> one_value(std::string_view text, std::size_t start,
                                    std::optional<Quote> quote, bool quoted_key) {
  if (quote) {
    const QuotedValue value = quoted_value(text, start, *quote, false);
    if (value.closed || quoted_key) {
      if (value.end == start)
        return std::nullopt;
      return FoundValue{start, value.end, value.after};
    }
  }
  const std::optional<FoundValue> value = unquoted_secret(text, start, kValueStops, false);
  if (!quote && value && value->value_start == start &&
      is_plain_literal(text.substr(start, value->value_end - start)))
    return std::nullopt;
  return value;
}

std::optional<FoundValue> rest_of_line(std::string_view text, std::size_t start,
                                       std::optional<Quote> quote) {
  if (quote) {
    const QuotedValue value = quoted_value(text, start, *quote, false);
    if (value.end == start)
      return std::nullopt;
    return FoundValue{start, value.end, value.after};
  }
  const std::size_t end = line_end(text, start);
  if (end == start)
    return std::nullopt;
  return FoundValue{start, end, end};
}

// A scheme word, blanks and the credential; a lone word is no credential of this shape.
std::optional<FoundValue> credential(std::string_view text, std::size_t start,
                                     std::optional<Quote> quote) {
  std::size_t scheme_end = start;
  while (scheme_end < text.size() && is_scheme_character(text[scheme_end]))
    ++scheme_end;
  if (scheme_end == start)
    return std::nullopt;
  const std::size_t credential_start = skip_blanks(text, scheme_end);
  if (credential_start == scheme_end || starts_with_marker(text, credential_start))
    return std::nullopt;
  if (quote) {
    const QuotedValue value = quoted_value(text, credential_start, *quote, false);
    if (value.end == credential_start)
      return std::nullopt;
    return FoundValue{credential_start, value.end, value.after};
  }
  const std::size_t end = unquoted_value_end(text, credential_start, "");
  if (end == credential_start)
    return std::nullopt;
  return FoundValue{credential_start, end, end};
}

// An address's query parameter: up to "&", "#", white space or a quotation mark.
std::optional<FoundValue> query_value(std::string_view text, std::size_t start) {
  const std::size_t end = unquoted_value_end(text, start, "&#\"'");
  if (end == start || starts_with_marker(text, start))
    return std::nullopt;
  return FoundValue{start, end, end};
}

std::optional<FoundValue> key_value(std::string_view text, std::size_t separator) {
  const std::optional<Key> key = key_before(text, separator);
  if (!key)
    return std::nullopt;
  if (key->key->shape == SecretValueShape::address_query)
    return query_value(text, separator + 1);
  std::size_t value_start = skip_blanks(text, separator + 1);
  const std::optional<Quote> value_quote = quote_at(text, value_start);
  if (value_quote)
    value_start += value_quote->escaped ? 2 : 1;
  // After a quoted key, an unquoted value is a number, a literal or a structure.
  if ((key->quote && !value_quote) || starts_with_marker(text, value_start))
    return std::nullopt;
  switch (key->key->shape) {
    case SecretValueShape::value:
      if (!key->quote && !value_quote && text[separator] == ':' && value_start > separator + 1 &&
          is_prose(text, value_start) && !credential_after_scheme(text, value_start, kValueStops))
        return std::nullopt;
      return one_value(text, value_start, value_quote, key->quote.has_value());
    case SecretValueShape::rest_of_line:
      return rest_of_line(text, value_start, value_quote);
    case SecretValueShape::credential:
      return credential(text, value_start, value_quote);
    case SecretValueShape::address_query:
      break;
  }
  return std::nullopt;
}

}  // namespace

bool redact_key_values(std::string_view text, std::string& out) {
  // Every candidate is a separator: the key before it and the value after it are read by hand, a
  // few bytes for a refused one, so the pass reads the text about once.
  return replace_at_candidates(
      text, out,
      [](std::string_view text, std::size_t from) { return next_of_either(text, from, ':', '='); },
      key_value);
}

}  // namespace rovendal::diagnostics
