#pragma once

#include <string_view>
#include <vector>

#include "base/test_hooks.h"

namespace rovendal {

// Named places where a test build can end the process abruptly, as a kill would, to prove that
// every change to installed files survives a crash at any step. ROVENDAL_CRASH_AT=NAME[:N] ends
// the process the Nth time (default: the first) it passes NAME. Release builds compile it away.
// What crash_point does in a test build; never called by a release build.
void crash_point_reached(std::string_view name);
inline void crash_point(std::string_view name) {
  if constexpr (kTestBuild)
    crash_point_reached(name);
}

// Every crash point name, for `rovendal-installer --crash-points`. Each name used with
// crash_point() must be listed in crash_point.cpp.
const std::vector<std::string_view>& all_crash_points();

}  // namespace rovendal
