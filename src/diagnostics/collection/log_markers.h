#pragma once

#include <array>
#include <cstddef>

namespace re2 {
class RE2;
}

namespace rovendal::diagnostics {

// The markers of the tracker's log (slots 0 to 7) and of the game log (slots 8 to 15), compiled
// together on first use and shared by every thread for the life of the process.
enum class Marker : std::size_t {
  v2_version = 0,
  v2_game_id,
  v2_loaded,
  v2_authenticated,
  v1_version,
  v1_authenticated,
  v1_company,
  v1_clean_shutdown,
  game_version,
  plugin_library_loaded,
  plugin_version,
  plugin_initialization_complete,
  plugin_loaded_successfully,
  api_authenticated,
  online_mode,
  plugin_unloaded,
};

const re2::RE2& log_marker(Marker marker);

}  // namespace rovendal::diagnostics
