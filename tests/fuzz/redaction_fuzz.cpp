// Credential redaction of the logs a diagnostic package carries: the output is UTF-8 whatever the
// input, redacting it again changes nothing, a text that names no credential (no key of the
// table however its parts are joined, no "Bearer", no address's "key" parameter, no address with a
// user part, no JWT) comes back as it was, and the value of a JSON "password" member and of a
// "--password" flag never survives, whatever it holds.

#include <algorithm>
#include <initializer_list>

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

// Whether `lower` holds the parts of a name one after the other, joined by nothing or by "_", "-",
// "." and blanks, as a secret key's name may be written ("api_key", "Api-Key", "api key").
bool holds_name(std::string_view lower, std::initializer_list<std::string_view> parts) {
  for (std::size_t start = lower.find(*parts.begin()); start != std::string_view::npos;
       start = lower.find(*parts.begin(), start + 1)) {
    std::size_t i = start;
    bool whole = true;
    for (std::string_view part : parts) {
      while (i > start && i < lower.size() &&
             std::string_view("_-. \t").find(lower[i]) != std::string_view::npos)
        ++i;
      if (lower.substr(i, part.size()) != part) {
        whole = false;
        break;
      }
      i += part.size();
    }
    if (whole)
      return true;
  }
  return false;
}

bool names_a_credential(std::string_view text) {
  const std::string lower = folded(text);
  // Every key name ends in one of these words or is one of these pairs; "bearer" may stand anywhere
  // before a credential; an address's query may hold "key=".
  for (std::string_view word : {"token", "secret", "password", "passwd", "pwd", "authorization",
                                "cookie", "bearer", "?key=", "&key="}) {
    if (lower.find(word) != std::string::npos)
      return true;
  }
  if (holds_name(lower, {"api", "key"}) || holds_name(lower, {"pass", "phrase"}) ||
      holds_name(lower, {"session", "id"}))
    return true;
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
    // A flag's value is one command-line argument: printable ASCII without blanks or quotation
    // marks, not starting with "-" (another flag). It is replaced whole, unless it starts with a
    // JWT, which the JWT pass replaced first, or with a marker.
    const bool one_argument =
        text.front() != '-' && !text.starts_with("eyJ") && !text.starts_with("[REDACTED") &&
        std::all_of(text.begin(), text.end(),
                    [](char c) { return c > ' ' && c < 0x7F && c != '"' && c != '\''; });
    if (one_argument) {
      const std::string flag = "app --password " + std::string(text);
      const std::string flag_redacted = diagnostics::redact_secrets(flag);
      require(flag_redacted == "app --password [REDACTED]", "a password flag's value is redacted",
              flag + " -> " + flag_redacted);
    }
  }
  return 0;
}
