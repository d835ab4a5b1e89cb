#pragma once

#include <string>

#include "platform/win_path.h"

namespace rovendal::tracker {

// A game folder validated for the tracker (in memory only).
struct GameLocation {
  std::string game;  // the display name, "Euro Truck Simulator 2" or "American Truck Simulator"
  platform::WinPath
      path;  // the canonical plugin folder "<game folder>\bin\win_x64" ("\\?\..." form)

  bool operator==(const GameLocation&) const = default;
};

}  // namespace rovendal::tracker
