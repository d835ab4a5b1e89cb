/*
 * Finds the part of a value after a key or credential flag that is to be replaced, sparing an
 * authentication scheme word that leads it. argument_secret reads a quoted value to its closing
 * mark or else takes the unquoted route. unquoted_secret first asks credential_after_scheme
 * whether a known scheme word starts the value, and if so replaces only the credential after it.
 */
#include "diagnostics/redaction/redaction_schemes.h"

#include <algorithm>
#include <array>

namespace rovendal::diagnostics {

namespace {

// The HTTP authentication schemes of the IANA registry, and "Token", which many web services
// use; lower case.
constexpr std::array<std::string_view, 17> kSchemeWords = {"basic",
                                                           "bearer",
                                                           "concealed",
                                                           "digest",
                                                           "dpop",
                                                           "gnap",
                                                           "hoba",
                                                           "mutual",
                                                           "negotiate",
                                                           "ntlm",
                                                           "oauth",
                                                           "privatetoken",
                                                           "scram-sha-1",
                                                           "scram-sha-256",
                                                           "token",
                                                           "vapid",
                                                           "aws4-hmac-sha256"};

bool is_scheme_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Sizes are compared first, so "bear" or "bearer2" never match; only the text side is folded,
// since every listed word is lower case.
bool equals_folded(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
         });
}

}  // namespace

std::size_t credential_end(std::string_view text, std::size_t from, std::string_view stops) {
  const std::size_t end = unquoted_value_end(text, from, stops);
  // With quotation marks among `stops`, the run for abc\" ends at the mark; the backslash escaping
  // it is given back, so the credential is abc alone.
  if (end > from && end < text.size() && text[end - 1] == '\\' &&
      (text[end] == '"' || text[end] == '\''))
    return end - 1;
  return end;
}

std::optional<SchemeCredential> credential_after_scheme(std::string_view text, std::size_t from,
                                                        std::string_view stops) {
  std::size_t word_end = from;
  while (word_end < text.size() && is_scheme_character(text[word_end]))
    ++word_end;
  const std::string_view word = text.substr(from, word_end - from);
  if (std::none_of(kSchemeWords.begin(), kSchemeWords.end(),
                   [&](std::string_view scheme) { return equals_folded(word, scheme); }))
    return std::nullopt;
  const std::size_t start = skip_blanks(text, word_end);
  if (start == word_end)
    return std::nullopt;  // the word alone, or one that goes on ("Bearer-x", "Token,")
  // A marker yields an empty credential flagged as already redacted, so the caller neither
  // replaces it again nor takes the scheme word for the value.
  if (starts_with_marker(text, start))
    return SchemeCredential{start, start, true};
  return SchemeCredential{start, credential_end(text, start, stops), false};
}

std::optional<FoundValue> unquoted_secret(std::string_view text, std::size_t start,
                                          std::string_view stops, bool before_escaped_quote) {
  if (const auto scheme = credential_after_scheme(text, start, stops)) {
    if (scheme->already_redacted)
      return std::nullopt;
    // A scheme word with nothing after it on its line (end equals start) falls through, and the
    // word itself is then read as the value and replaced.
    if (scheme->end > scheme->start)
      return FoundValue{scheme->start, scheme->end, scheme->end};
  }
  const std::size_t end = before_escaped_quote ? credential_end(text, start, stops)
                                               : unquoted_value_end(text, start, stops);
  if (end == start)
    return std::nullopt;
  return FoundValue{start, end, end};
}

std::optional<FoundValue> argument_secret(std::string_view text, std::size_t start) {
  if (const std::optional<Quote> quote = quote_at(text, start)) {
    // The value starts after the mark and, for an escaped mark, after its backslash too: \"x\" at
    // 5 gives 7.
    const std::size_t inner = start + (quote->escaped ? 2 : 1);
    const QuotedValue value = quoted_value(text, inner, *quote, false);
    // Refused when the value is empty (the closing mark or line end comes at once) or an earlier
    // pass already replaced it.
    if (value.end == inner || starts_with_marker(text, inner))
      return std::nullopt;
    return FoundValue{inner, value.end, value.after};
  }
  if (starts_with_marker(text, start))
    return std::nullopt;
  return unquoted_secret(text, start, "\"'", true);
}

}  // namespace rovendal::diagnostics
