#pragma once

#include <string>
#include <vector>

#include "platform/processes.h"

namespace rovendal::tracker {

// The display name of the tracker's own process "rovendal.exe" in the running list.
inline constexpr std::string_view kTrackerDisplayName = "Rovendal";

// Display names of the running programs among `processes`: a game when its process fragment
// appears in the lower-cased executable name, and, when `include_tracker`, "Rovendal" for a process
// named exactly "rovendal.exe" in any letter case. Sorted by bytes, each name once.
std::vector<std::string> running_program_names(const std::vector<platform::ProcessInfo>& processes,
                                               bool include_tracker);

// The games and the tracker running now, from one fresh snapshot: the guard of every change of
// installed files. An unreadable process list answers an empty list.
std::vector<std::string> games_running(platform::ProcessList& process_list);

// The games alone (the tracker is not looked for), for the page's periodic warning.
std::vector<std::string> check_games_running(platform::ProcessList& process_list);

}  // namespace rovendal::tracker
