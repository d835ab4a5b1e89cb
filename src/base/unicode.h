#pragma once

#include <string>
#include <string_view>

// The White_Space test and trimming live beside the other Unicode helpers' users under this name.
#include "base/white_space.h"

namespace rovendal {

// Full Unicode lower-casing with the root locale's rules (one character may become several, as
// U+0130 becomes "i" with a combining dot). Ill-formed UTF-8 comes out as U+FFFD.
std::string to_lower_unicode(std::string_view text);

}  // namespace rovendal
