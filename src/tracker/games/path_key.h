#pragma once

#include <string>
#include <string_view>

namespace rovendal::tracker {

// The key under which the Steam scan and the diagnostic package compare folders: white space and
// surrounding double quotes trimmed, a leading "\\?\" dropped (an extended-length UNC path keeps
// "UNC\"), '/' read as '\', trailing '\' dropped, and the whole text lower-cased with full Unicode
// rules. Stricter about spelling than `path_compare_key`, which only folds ASCII letters.
std::string normalize_path_key(std::string_view path_text);

}  // namespace rovendal::tracker
