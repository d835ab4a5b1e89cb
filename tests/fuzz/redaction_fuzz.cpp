// Credential redaction of the logs a diagnostic package carries: the output is UTF-8 whatever the
// input, redacting it again changes nothing, a text that names no credential (no key of the
// table, no address with a user part, no JWT) comes back as it was, and the value of a JSON
// "password" member never survives, whatever it holds.

#include "base/utf8.h"
#include "diagnostics/redaction/redaction.h"
#include "fuzz_check.h"

namespace rovendal::fuzz {
namespace {

// The text in ASCII lower case, with the two letters that fold to ASCII ones (U+017F long s and
// U+212A Kelvin sign) written as those.
std::string folded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i).starts_with("\xC5\xBF")) {
      out += 's';
      i += 1;
    } else if (text.substr(i).starts_with("\xE2\x84\xAA")) {
      out += 'k';
      i += 2;
    } else {
      const char c = text[i];
      out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
  }
  return out;
}

bool names_a_credential(std::string_view text) {
  const std::string lower = folded(text);
  for (std::string_view word : {"token", "api_key", "apikey", "api-key", "secret", "password",
                                "passwd", "pwd", "authorization", "cookie"}) {
    if (lower.find(word) != std::string::npos)
      return true;
  }
  // An address may carry a password before its host: "scheme://user:password@host".
  if (text.find("://") != std::string_view::npos && text.find('@') != std::string_view::npos)
    return true;
  return text.find("eyJ") != std::string_view::npos;
}

// The text as the inside of a JSON string: quotes and backslashes escaped, and control characters
// too, as a JSON writer does (a JSON string never holds a raw line break).
std::string json_string_content(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  const std::string_view text = input_text(data, size);
  const std::string once = diagnostics::redact_secrets(std::string(text));
  require(is_valid_utf8(once), "redacted text is UTF-8", text);
  const std::string twice = diagnostics::redact_secrets(once);
  require(twice == once, "redacting twice changes nothing",
          std::string(text) + " -> " + once + " -> " + twice);
  if (is_valid_utf8(text) && !names_a_credential(text))
    require(once == text, "a text without credentials stays as it was", text);

  if (!text.empty()) {
    const std::string member = "{\"password\":\"" + json_string_content(text) + "\"}";
    const std::string redacted = diagnostics::redact_secrets(member);
    require(redacted == "{\"password\":\"[REDACTED]\"}", "a password member's value is redacted",
            member + " -> " + redacted);
  }
  return 0;
}
