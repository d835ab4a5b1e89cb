/*
 * Checks and cleans ZIP entry names: check_archive_entry_name refuses names that could lead
 * outside an extraction folder, and sanitize_archive_name decodes one name piece as UTF-8 and
 * replaces characters unsafe in file names.
 */
#include "diagnostics/zip/zip_entry_name.h"

#include "base/utf8.h"

namespace rovendal::diagnostics {

namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool has_parent_piece(std::string_view name) {
  std::size_t start = 0;
  // The <= also visits the empty piece after a trailing separator; each pass moves start past one
  // separator, so the loop ends once start passes the end.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end]))
      ++end;
    if (name.substr(start, end - start) == "..")
      return true;
    start = end + 1;
  }
  return false;
}

bool is_unsafe_in_piece(char32_t c) {
  switch (c) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|':
      return true;
    default:
      return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
  }
}

}  // namespace

Result<void> check_archive_entry_name(std::string_view name) {
  const bool refused = name.empty() || is_separator(name.front()) ||
                       (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') ||
                       has_parent_piece(name);
  if (refused)
    return Error("invalid archive entry name", ErrorKind::invalid_data);
  return success();
}

std::string sanitize_archive_name(std::string_view piece) {
  std::string out;
  out.reserve(piece.size());
  std::size_t index = 0;
  while (index < piece.size()) {
    const char32_t c = decode_utf8_at(piece, index);
    if (is_unsafe_in_piece(c))
      out.push_back('_');
    else
      append_utf8(out, c);
  }
  // Checked after replacement, so a piece that comes out empty, "." or ".." still becomes "_" and
  // can never name the current or parent folder.
  if (out.empty() || out == "." || out == "..")
    return "_";
  return out;
}

}  // namespace rovendal::diagnostics
