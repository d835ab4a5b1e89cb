#pragma once

#include <set>
#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// The entry names a package has used, compared as the ZIP writer compares them (Unicode lower
// case). Two files whose names only became equal when they were made safe, or that differ only in
// letter case, get distinct names instead of failing the package.
class ArchiveNames {
 public:
  // `wanted`, or the first of "name (2).ext", "name (3).ext", ... that is still free.
  std::string unique(std::string_view wanted);
  // How many names had to be changed.
  std::size_t renamed() const { return renamed_; }

 private:
  std::set<std::string> used_;
  std::size_t renamed_ = 0;
};

}  // namespace rovendal::diagnostics
