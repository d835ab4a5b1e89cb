/*
 * Checks the install locations and file names a release manifest gives, and formats locations for
 * messages. resolve_fixed_install_location turns "/" into "\", matches the tracker root ignoring
 * ASCII case, walks the rest piece by piece, and rebuilds the path on kTrackerFolder.
 * quoted_install_location decodes UTF-8 and escapes what would not show plainly, judged by ICU
 * character types.
 */
#include "releases/install_location_rules.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/utf8.h"
#include "files/path_rules.h"

namespace rovendal {

namespace {

std::string with_backslashes(std::string_view location) {
  std::string written(location);
  for (char& c : written) {
    if (c == '/')
      c = '\\';
  }
  return written;
}

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Space is let through first because U_SPACE_SEPARATOR below would flag it. Other space
// separators, such as U+00A0, are still escaped.
bool is_unprintable(char32_t c) {
  if (c == U' ')
    return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  }
  return lower;
}

Result<std::string> resolve_fixed_install_location(std::string_view location) {
  const std::string written = with_backslashes(location);
  const std::string lower = ascii_lowercase(written);
  const std::string root = ascii_lowercase(kTrackerFolder);
  // Exactly the root, in any case and with either separator, gives the canonical spelling. For
  // example, "c:/rovendal" gives "C:\Rovendal".
  if (lower == root)
    return std::string(kTrackerFolder);
  // The required "\" keeps a sibling such as "C:\Rovendal2" from passing as a folder below the
  // root.
  if (!lower.starts_with(root + "\\")) {
    return Error("Manifest install location is outside the Rovendal directory");
  }
  // Lowercasing keeps the length, so an offset in lower is the same offset in written, and the
  // remainder keeps its case as written.
  const std::string_view remainder = std::string_view(written).substr(root.size() + 1);
  std::string resolved(kTrackerFolder);
  if (remainder.empty())
    return resolved;
  const Error unsafe("Manifest install location contains an unsafe path");
  // A second "\" right after the root ("C:\Rovendal\\x") or a drive ("C:\Rovendal\D:x") is refused
  // before any piece is read.
  if (remainder.front() == '\\' ||
      (remainder.size() >= 2 && is_ascii_alpha(remainder[0]) && remainder[1] == ':')) {
    return unsafe;
  }
  std::size_t start = 0;
  bool first = true;
  // The "<=" makes the text after the last "\" get read once, after which start is size + 1 and
  // the loop ends. Empty pieces from doubled or trailing separators are skipped, so "a\\b\" adds
  // "\a\b".
  while (start <= remainder.size()) {
    std::size_t end = remainder.find('\\', start);
    if (end == std::string_view::npos)
      end = remainder.size();
    const std::string_view piece = remainder.substr(start, end - start);
    start = end + 1;
    const bool was_first = first;
    first = false;
    if (piece.empty())
      continue;
    // A "." piece is refused only as the first piece ("C:\Rovendal\.\a"); later it is dropped, so
    // "a\.\b" adds "\a\b".
    if (piece == ".") {
      if (was_first)
        return unsafe;
      continue;
    }
    if (piece == "..")
      return unsafe;
    ROVENDAL_TRY(validate_windows_path_component(piece));
    resolved += '\\';
    resolved += piece;
  }
  return resolved;
}

bool is_game_relative_location(std::string_view location) {
  const std::string lower = ascii_lowercase(with_backslashes(location));
  return lower == kGamePlaceholder || lower == std::string(kGamePlaceholder) + "\\bin\\win_x64";
}

Result<void> validate_manifest_filename(std::string_view name) {
  ROVENDAL_TRY(validate_windows_path_component(name));
  const bool has_separator = name.find_first_of("\\/") != std::string_view::npos;
  const bool has_drive = name.size() >= 2 && is_ascii_alpha(name[0]) && name[1] == ':';
  if (name == "." || name == ".." || has_separator || has_drive) {
    return Error("Manifest filename must be a single file name");
  }
  return success();
}

std::string quoted_install_location(std::string_view location) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < location.size()) {
    // The loop never moves i itself, so it relies on decode_utf8_at to step i past each character
    // it reads.
    const char32_t c = decode_utf8_at(location, i);
    switch (c) {
      case U'\\':
        out += "\\\\";
        continue;
      case U'"':
        out += "\\\"";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (is_unprintable(c) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      append_utf8(out, c);
    }
  }
  out += '"';
  return out;
}

}  // namespace rovendal
