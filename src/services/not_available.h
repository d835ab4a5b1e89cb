#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace rovendal::services {

// The answer of a command or start-up step whose work belongs to a part of the program that this
// build does not have yet: "{what} is not available in this build yet".
inline std::string not_available_text(std::string_view what) {
  return std::string(what) + " is not available in this build yet";
}
inline Error not_available(std::string_view what) {
  return Error(not_available_text(what));
}

}  // namespace rovendal::services
