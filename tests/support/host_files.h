#pragma once

#include <optional>
#include <string>

namespace rovendal::test_support {

// The whole content of a host file, or nothing when it cannot be opened.
std::optional<std::string> read_host_file(const std::string& host_path);

}  // namespace rovendal::test_support
