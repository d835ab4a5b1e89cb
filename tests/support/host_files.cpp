/*
 * Reads a whole host file in binary mode into a string by streaming its buffer; a file that cannot
 * be opened gives nothing.
 */
#include "support/host_files.h"

#include <fstream>
#include <sstream>

namespace rovendal::test_support {

std::optional<std::string> read_host_file(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace rovendal::test_support
