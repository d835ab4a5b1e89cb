/*
 * Splits seed-file text into lines on "\n". Comment lines, blank lines and lines with no "=" after
 * their first character are skipped. A "!NAME" line becomes a removal with no value.
 */
#include "platform/seed_file.h"

namespace rovendal::platform {

std::vector<SeedLine> parse_seed_lines(std::string_view text) {
  std::vector<SeedLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(start, end - start);
    // On the last line without a newline, end equals size, so start goes past the end and the loop
    // stops.
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.empty() || line[0] == '#')
      continue;
    if (line[0] == '!') {
      lines.push_back({std::string(line.substr(1)), std::nullopt});
      continue;
    }
    // For example "=C:=C:\x" gives the name "=C:" and the value "C:\x".
    const std::size_t equals = line.find('=', 1);  // Windows names such as "=C:" start with "="
    if (equals == std::string_view::npos)
      continue;
    lines.push_back({std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
  }
  return lines;
}

}  // namespace rovendal::platform
