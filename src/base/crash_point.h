#pragma once

#include <string_view>
#include <vector>

namespace rovendal {

// Named places where a test build can end the process abruptly, as a kill would, to prove that
// every change to installed files survives a crash at any step. ROVENDAL_CRASH_AT=NAME[:N] ends
// the process the Nth time (default: the first) it passes NAME. Release builds compile it away.
#if defined(ROVENDAL_TESTING)
void crash_point(std::string_view name);
#else
inline void crash_point(std::string_view) {}
#endif

// Every crash point name, for `rovendal-installer --crash-points`. Each name used with
// crash_point() must be listed in crash_point.cpp.
const std::vector<std::string_view>& all_crash_points();

}  // namespace rovendal
