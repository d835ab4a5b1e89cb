#pragma once

#include <string>
#include <string_view>

namespace rovendal::platform {

// The key under which Windows compares names that ignore letter case (file names, registry key
// and value names, environment variable names, task names): every code point upper-cased with its
// simple mapping, as the upcase table of NTFS and the registry do. Bytes that are not valid UTF-8
// are kept as they are.
std::string name_case_key(std::string_view name);

bool names_equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace rovendal::platform
