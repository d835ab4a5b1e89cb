/*
 * Builds the folder comparison key in a fixed order, lower-casing last.
 */
#include "tracker/games/path_key.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"

namespace rovendal::tracker {

std::string normalize_path_key(std::string_view path_text) {
  const std::string text = utf8_lossy(path_text);
  std::string_view view = trim_unicode_white_space(text);
  while (!view.empty() && view.front() == '"')
    view.remove_prefix(1);
  while (!view.empty() && view.back() == '"')
    view.remove_suffix(1);
  if (view.size() >= 4 && view.substr(0, 4) == "\\\\?\\")
    view.remove_prefix(4);

  std::string key(view);
  std::replace(key.begin(), key.end(), '/', '\\');
  // Example: "C:/Games/" becomes "C:\Games\", then "C:\Games", then "c:\games"; "C:\" ends as
  // "c:".
  while (!key.empty() && key.back() == '\\')
    key.pop_back();
  return to_lower_unicode(key);
}

}  // namespace rovendal::tracker
