#include "diagnostics/redaction/redaction_url.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::string_view kAddressStart = "://";

// A character that may stand in an address's user information (ASCII white space and controls,
// quotation marks and the delimiters of what follows the host end it).
bool is_user_information(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80)
    return true;
  if (byte <= 0x20 || byte == 0x7F)
    return false;
  return c != '/' && c != '?' && c != '#' && c != '"' && c != '\'' && c != '<' && c != '>';
}

}  // namespace

std::optional<FoundValue> url_password(std::string_view text, std::size_t colon) {
  if (!text.substr(colon).starts_with(kAddressStart))
    return std::nullopt;
  std::size_t i = colon + kAddressStart.size();
  while (i < text.size() && is_user_information(text[i]) && text[i] != ':' && text[i] != '@' &&
         text[i] != '=')
    ++i;
  // No password before the host; or an equals sign, which makes what follows it a key's value
  // rather than an address (the key pass took it).
  if (i >= text.size() || text[i] != ':')
    return std::nullopt;
  const std::size_t password_start = i + 1;
  std::size_t at = std::string_view::npos;
  for (i = password_start; i < text.size() && is_user_information(text[i]); ++i) {
    if (text[i] == '@')
      at = i;
  }
  if (at == std::string_view::npos || at == password_start ||
      is_marker(text.substr(password_start, at - password_start)))
    return std::nullopt;
  return FoundValue{password_start, at, at + 1};
}

bool redact_address_passwords(std::string_view text, std::string& out) {
  return replace_at_candidates(
      text, out,
      [](std::string_view text, std::size_t from) { return find_text(text, from, kAddressStart); },
      url_password);
}

}  // namespace rovendal::diagnostics
