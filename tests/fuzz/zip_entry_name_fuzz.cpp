// The names of the diagnostic package's ZIP entries. An accepted entry name cannot lead an
// extracting program out of its folder: it is not empty, starts with neither "/" nor "\" nor a
// drive, and has no ".." piece between separators of either kind. Each piece made safe is one
// plain name (no separator, drive colon or control character, neither "." nor ".."), so pieces
// made safe and joined always form an accepted name; and the package's choice of distinct names
// keeps them accepted and distinct as the writer compares them (Unicode lower case). The input is
// a name; its lines are also the pieces of a path.

#include <set>

#include "base/unicode.h"
#include "base/utf8.h"
#include "diagnostics/zip/archive_names.h"
#include "diagnostics/zip/zip_entry_name.h"
#include "fuzz_check.h"

namespace rovendal::fuzz {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// Whether the name could reach outside the folder it is extracted into, judged independently.
bool escapes_its_folder(std::string_view name) {
  if (name.empty() || is_separator(name.front()))
    return true;
  const char first = name.front();
  const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  if (letter && name.size() >= 2 && name[1] == ':')
    return true;
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end]))
      ++end;
    if (name.substr(start, end - start) == "..")
      return true;
    if (end == name.size())
      return false;
    start = end + 1;
  }
}

void check_accepted(std::string_view name) {
  if (diagnostics::check_archive_entry_name(name).ok())
    require(!escapes_its_folder(name), "an accepted name stays inside its folder", name);
}

void check_safe_piece(std::string_view piece, std::string_view safe) {
  require(!safe.empty() && safe != "." && safe != ".." &&
              safe.find_first_of("/\\:\"*<>?|") == std::string_view::npos,
          "a piece made safe is one plain name", std::string(piece) + " -> " + std::string(safe));
  for (std::size_t index = 0; index < safe.size();) {
    const char32_t c = decode_utf8_at(safe, index);
    require(c >= 0x20 && (c < 0x7F || c > 0x9F), "a piece made safe has no control character",
            safe);
  }
  require(is_valid_utf8(safe), "a piece made safe is UTF-8", safe);
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  const std::string_view text = input_text(data, size);
  check_accepted(text);

  std::string path = "Rovendal/archive";
  std::vector<std::string> names;
  std::string_view rest = text;
  while (true) {
    const auto [piece, after] = split_once(rest, '\n');
    const std::string safe = diagnostics::sanitize_archive_name(piece);
    check_safe_piece(piece, safe);
    path += "/" + safe;
    names.push_back(safe);
    require(diagnostics::check_archive_entry_name(path).ok() && !escapes_its_folder(path),
            "pieces made safe and joined form an accepted name", path);
    if (piece.size() == rest.size())
      break;
    rest = after;
  }

  diagnostics::ArchiveNames archive;
  std::set<std::string> keys;
  for (const std::string& name : names) {
    const std::string wanted = "Rovendal/jobs/" + name;
    const std::string chosen = archive.unique(wanted);
    require(diagnostics::check_archive_entry_name(chosen).ok() && !escapes_its_folder(chosen),
            "a distinct name stays accepted", chosen);
    require(keys.insert(to_lower_unicode(chosen)).second, "distinct names differ in lower case",
            chosen);
  }
  return 0;
}
