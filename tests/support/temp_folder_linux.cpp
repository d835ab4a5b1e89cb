/*
 * Makes a uniquely named folder with mkdtemp under the system temporary folder, and deletes its
 * whole tree on destruction, ignoring removal errors.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace rovendal::test_support {

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // Without a folder no test of the run can go on.
  if (::mkdtemp(pattern.data()) == nullptr)
    std::abort();
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& relative, const std::string& content) const {
  // The stream is a temporary, so it closes at the end of this statement; if the file cannot be
  // opened, nothing is written and nothing is reported.
  std::ofstream(path_ + "/" + relative, std::ios::binary) << content;
}

}  // namespace rovendal::test_support
