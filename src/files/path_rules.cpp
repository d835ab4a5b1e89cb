/*
 * Checks and reshapes Windows path text: one name is checked against what Windows accepts to
 * create, a path becomes a case-folded key for comparison, the extended-length prefix is dropped
 * for display, and text is escaped for a PowerShell single-quoted literal. Validation runs the
 * emptiness, length and character checks before the reserved-name check, so the stem is only ever
 * cut from a non-empty, well-formed name.
 */
#include "files/path_rules.h"

#include <array>

#include "base/utf8.h"

namespace rovendal {

namespace {

// Counted in UTF-8 bytes by size(), not in characters: a name of 100 three-byte characters is 300
// bytes and is refused.
constexpr std::size_t kMaxComponentBytes = 255;

// C0 controls (0x00-0x1F), DEL and the C1 range together: 0x7F-0x9F.
bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool is_forbidden_in_name(char32_t c) {
  switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return is_control(c);
  }
}

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The stem is uppercased in ASCII only, so "nul" and "Nul" both match; a port needs exactly one
// digit 1-9, so "com1" is reserved while "COM0" and "COM10" are not.
bool is_reserved_device_name(std::string_view stem) {
  std::string upper;
  for (char c : stem)
    upper.push_back(ascii_upper(c));
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view name : kPlain) {
    if (upper == name)
      return true;
  }
  const bool numbered_port =
      upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"));
  return numbered_port && upper[3] >= '1' && upper[3] <= '9';
}

bool has_invalid_character_or_ending(std::string_view component) {
  if (!is_valid_utf8(component))
    return true;
  // back() requires a non-empty component; validate_windows_path_component rules out the empty one
  // before calling here.
  const char last = component.back();
  if (last == ' ' || last == '.')
    return true;
  std::size_t index = 0;
  // decode_utf8_at moves `index` past one code point, which is what ends the loop; the input is
  // already known to be valid UTF-8.
  while (index < component.size()) {
    if (is_forbidden_in_name(decode_utf8_at(component, index)))
      return true;
  }
  return false;
}

bool is_powershell_single_quote(char32_t c) {
  return c == U'\'' || (c >= 0x2018 && c <= 0x201B);
}

}  // namespace

Result<void> validate_windows_path_component(std::string_view component) {
  if (component.empty() || component.size() > kMaxComponentBytes ||
      has_invalid_character_or_ending(component)) {
    return Error("Invalid Windows path component: " + utf8_lossy(component));
  }
  // Without a full stop, find gives npos and the stem is the whole name: "nul.txt" gives "nul" and
  // "con" gives "con", both refused.
  const std::string_view stem = component.substr(0, component.find('.'));
  if (is_reserved_device_name(stem)) {
    return Error("Reserved Windows path component: " + std::string(component));
  }
  return success();
}

std::string path_compare_key(std::string_view path) {
  std::string key = utf8_lossy(path);
  // Lowering byte by byte touches only ASCII letters, because every byte of a multi-byte UTF-8
  // sequence is 0x80 or above.
  for (char& c : key)
    c = c == '/' ? '\\' : ascii_lower(c);
  return key;
}

std::string display_path(std::string_view path) {
  constexpr std::string_view kVerbatimUnc = "\\\\?\\UNC\\";
  constexpr std::string_view kVerbatim = "\\\\?\\";
  if (path.starts_with(kVerbatimUnc))
    return "\\\\" + std::string(path.substr(kVerbatimUnc.size()));
  // The size test makes the letter and the colon indexable: "\\?\C:" is exactly prefix plus two.
  if (path.starts_with(kVerbatim) && path.size() >= kVerbatim.size() + 2) {
    const char letter = path[kVerbatim.size()];
    const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    if (is_letter && path[kVerbatim.size() + 1] == ':') {
      return std::string(path.substr(kVerbatim.size()));
    }
  }
  return std::string(path);
}

std::string escape_powershell_single_quoted(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 8);
  std::size_t index = 0;
  while (index < text.size()) {
    const std::size_t start = index;
    // Each code point is copied as its own bytes and copied once more when it is a quote, so
    // "it's" becomes "it''s" and U+2019 is emitted twice.
    const char32_t c = decode_utf8_at(text, index);
    const std::string_view piece = text.substr(start, index - start);
    escaped += piece;
    if (is_powershell_single_quote(c))
      escaped += piece;
  }
  return escaped;
}

Error not_unicode_error(std::string_view label, std::string_view path) {
  return Error(std::string(label) + " is not valid Unicode: " + utf8_lossy(path));
}

}  // namespace rovendal
