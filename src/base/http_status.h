#pragma once

#include <string_view>

namespace rovendal {

// The standard reason phrase of an HTTP status ("Not Found" for 404), or "" when it has none.
std::string_view standard_reason_phrase(long status);

}  // namespace rovendal
