/*
 * Names the supported games, and optionally the tracker's own process, found among running
 * processes. Both public entry points take one snapshot and differ only in whether the tracker is
 * looked for.
 */
#include "tracker/games/running_games.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

namespace {

std::vector<std::string> names_from_snapshot(platform::ProcessList& process_list,
                                             bool include_tracker) {
  Result<std::vector<platform::ProcessInfo>> snapshot = process_list.snapshot();
  // A failed snapshot gives an empty list, the same answer as nothing running.
  if (!snapshot.ok())
    return {};
  return running_program_names(*snapshot, include_tracker);
}

}  // namespace

std::vector<std::string> running_program_names(const std::vector<platform::ProcessInfo>& processes,
                                               bool include_tracker) {
  std::vector<std::string> names;
  for (const platform::ProcessInfo& process : processes) {
    const std::string lowered = to_lower_unicode(utf8_lossy(process.executable_name));
    // One process may match several fragments and adds each matching name; the duplicates this
    // makes across processes are removed below.
    for (SupportedGame game : kSupportedGames) {
      if (lowered.find(game_facts(game).process_fragment) != std::string::npos) {
        names.emplace_back(game_facts(game).name);
      }
    }
    if (include_tracker && lowered == "rovendal.exe")
      names.emplace_back(kTrackerDisplayName);
  }
  // Sorting first lets std::unique drop every duplicate, since it removes only adjacent repeats.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> games_running(platform::ProcessList& process_list) {
  return names_from_snapshot(process_list, /*include_tracker=*/true);
}

std::vector<std::string> check_games_running(platform::ProcessList& process_list) {
  return names_from_snapshot(process_list, /*include_tracker=*/false);
}

}  // namespace rovendal::tracker
