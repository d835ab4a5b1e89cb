// Steam's text files (app manifests, libraryfolders.vdf): the patterns read any text without
// failing, a captured value is a trimmed piece of the text without quotes, every library path is
// non-empty, and collapsing doubled backslashes undoes Steam's doubling of each one.

#include <re2/re2.h>

#include "base/white_space.h"
#include "fuzz_check.h"
#include "steam_files/steam_text.h"

namespace rovendal::fuzz {
namespace {

std::string doubled_backslashes(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\\')
      out += c;
  }
  return out;
}

void check_capture(std::string_view text, const re2::RE2& pattern) {
  const std::optional<std::string> value = steam_files::first_capture(text, pattern);
  if (!value)
    return;
  require(text.find(*value) != std::string_view::npos, "a captured value is part of the text",
          *value);
  require(value->find('"') == std::string::npos, "a captured value holds no quote", *value);
  require(trim_unicode_white_space(*value) == *value, "a captured value is trimmed", *value);
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  const std::string_view text = input_text(data, size);
  for (const re2::RE2* pattern :
       {&steam_files::install_dir_pattern(), &steam_files::build_id_pattern(),
        &steam_files::state_flags_pattern(), &steam_files::library_path_pattern()}) {
    check_capture(text, *pattern);
  }
  for (const std::string& path : steam_files::library_paths_in_vdf(text)) {
    require(!path.empty() && path.find('"') == std::string::npos,
            "a library path is non-empty and holds no quote", path);
  }
  const std::string collapsed = steam_files::collapse_doubled_backslashes(text);
  require(collapsed.size() <= text.size(), "collapsing never lengthens", text);
  require(steam_files::collapse_doubled_backslashes(doubled_backslashes(text)) == text,
          "collapsing undoes doubling", text);
  return 0;
}
