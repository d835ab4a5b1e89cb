#include "diagnostics/zip/archive_names.h"

#include <fmt/format.h>

#include "base/unicode.h"

namespace rovendal::diagnostics {

namespace {

// "dir/name.ext" split before the extension of its last piece ("dir/name", ".ext").
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t piece = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot <= piece)
    return {name, std::string_view()};
  return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

std::string ArchiveNames::unique(std::string_view wanted) {
  if (used_.insert(to_lower_unicode(wanted)).second)
    return std::string(wanted);
  ++renamed_;
  const auto [stem, extension] = split_extension(wanted);
  for (int number = 2;; ++number) {
    std::string candidate = fmt::format("{} ({}){}", stem, number, extension);
    if (used_.insert(to_lower_unicode(candidate)).second)
      return candidate;
  }
}

}  // namespace rovendal::diagnostics
