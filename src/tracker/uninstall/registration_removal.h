#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/registry.h"

namespace rovendal::tracker {

// A deletion's result with "not found" counted as success.
Result<void> ignore_not_found(Result<void> result);

// Removes the game's plugin registration "Rovendal" in the 64-bit and then the 32-bit view, with a
// blank default value, and the "Plugins" key itself when nothing else is left in it.
Result<void> remove_game_plugin_registration(platform::Registry& registry,
                                             std::string_view game_name);

// Deletes "ROVENDAL_ETS2_GAME_LOG" and "ROVENDAL_ATS_GAME_LOG" from the user's environment.
Result<void> clear_game_log_environment(platform::Registry& registry);

}  // namespace rovendal::tracker
