/*
 * Builds, caches and applies RE2 patterns for quoted key-value entries in Steam's text files. Each
 * pattern is a flags prefix, the quoted key, one or more white-space characters, and a quoted
 * non-empty value that is captured without its quotation marks. first_capture takes the leftmost
 * match, while library_paths_in_vdf takes every match in turn.
 */
#include "steam_files/steam_text.h"

#include <re2/re2.h>

#include "base/unicode.h"

namespace rovendal::steam_files {

namespace {

// `"key"`, white space, then a quoted value captured as group 1. Steam separates keys from values
// with any white space; RE2's \s is ASCII-only, so Unicode White_Space is spelled out.
std::string key_value_pattern(std::string_view flags, std::string_view key) {
  std::string pattern(flags);
  pattern += '"';
  pattern += key;
  // The class covers tab to carriage return, U+0085 and the \p{Z} separators. A value can contain
  // no quotation mark and must be non-empty: `"buildid"\t\t"123"` captures 123, while `"buildid"
  // ""` does not match.
  pattern += R"re("[\t-\r\x{85}\p{Z}]+"([^"]+)")re";
  return pattern;
}

}  // namespace

const re2::RE2& install_dir_pattern() {
  // A function-local static is initialized once, and C++ makes that initialization thread-safe.
  static const re2::RE2 pattern(key_value_pattern("(?m)", "installdir"));
  return pattern;
}

const re2::RE2& build_id_pattern() {
  static const re2::RE2 pattern(key_value_pattern("(?m)", "buildid"));
  return pattern;
}

const re2::RE2& state_flags_pattern() {
  static const re2::RE2 pattern(key_value_pattern("(?m)", "StateFlags"));
  return pattern;
}

// The key is compared ignoring case.
const re2::RE2& library_path_pattern() {
  static const re2::RE2 pattern(key_value_pattern("(?i)", "path"));
  return pattern;
}

std::optional<std::string> first_capture(std::string_view text, const re2::RE2& pattern) {
  re2::StringPiece captured;
  if (!re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), pattern, &captured)) {
    return std::nullopt;
  }
  // A capture group that took no part in the match comes back with null data.
  if (captured.data() == nullptr)
    return std::nullopt;
  return std::string(trim_unicode_white_space(std::string_view(captured.data(), captured.size())));
}

std::vector<std::string> library_paths_in_vdf(std::string_view vdf_text) {
  std::vector<std::string> paths;
  re2::StringPiece rest(vdf_text.data(), vdf_text.size());
  re2::StringPiece captured;
  // FindAndConsume moves `rest` past each match, so the next search starts after it. Unlike
  // first_capture, the captures are not trimmed.
  while (re2::RE2::FindAndConsume(&rest, library_path_pattern(), &captured)) {
    paths.push_back(
        collapse_doubled_backslashes(std::string_view(captured.data(), captured.size())));
  }
  return paths;
}

std::string collapse_doubled_backslashes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    // Once a pair is written, the second backslash is skipped. Four backslashes become two; three
    // become two, because the third has no partner.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\')
      ++i;
  }
  return out;
}

}  // namespace rovendal::steam_files
