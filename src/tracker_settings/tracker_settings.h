#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace rovendal::tracker_settings {

// The tracker's features and the games, in the order the page and the file use them.
inline constexpr std::array<std::string_view, 2> kTrackerFeatures{"overlay", "discord_rpc"};
inline constexpr std::array<std::string_view, 2> kTrackerGames{"ets2", "ats"};

struct GameTrackerSettings {
  bool overlay = true;
  bool discord_rpc = true;

  bool& feature(std::string_view name) { return name == "overlay" ? overlay : discord_rpc; }
  bool feature(std::string_view name) const { return name == "overlay" ? overlay : discord_rpc; }
  bool operator==(const GameTrackerSettings&) const = default;
};

// Every feature is on unless the settings file switches it off.
struct TrackerSettings {
  GameTrackerSettings ets2;
  GameTrackerSettings ats;

  GameTrackerSettings& game(std::string_view id) { return id == "ets2" ? ets2 : ats; }
  const GameTrackerSettings& game(std::string_view id) const { return id == "ets2" ? ets2 : ats; }
  bool operator==(const TrackerSettings&) const = default;
};

enum class TrackerSettingsSource { file, defaults, invalid };

// The switches in force with where they came from. A problem is present exactly when the source
// is invalid; defaults and invalid both have every switch on.
struct LoadedTrackerSettings {
  TrackerSettings settings;
  std::optional<std::string> problem;
  TrackerSettingsSource source = TrackerSettingsSource::defaults;
};

// The reply of "get_tracker_settings" and "set_tracker_feature".
struct TrackerSettingsView {
  std::vector<std::string> supported_features;
  TrackerSettings settings;
  std::optional<std::string> path;
  std::optional<std::string> problem;
};

// "file", "defaults" or "invalid".
std::string_view to_text(TrackerSettingsSource source);

// {"ets2": {"overlay", "discord_rpc"}, "ats": {...}}.
nlohmann::ordered_json to_json(const TrackerSettings& settings);
// {"supported_features", "settings", "path", "problem"}, absent values as null.
nlohmann::ordered_json to_json(const TrackerSettingsView& view);

// A switch is off exactly when document -> "games" -> game -> feature -> "enabled" runs through
// objects and ends in the boolean false.
TrackerSettings tracker_settings_from_json(const nlohmann::json& document);

// The known features that the installed release lists, each once, in the known order.
std::vector<std::string> supported_tracker_features(const std::vector<std::string>& listed);

bool is_tracker_game(std::string_view id);
bool is_tracker_feature(std::string_view name);

}  // namespace rovendal::tracker_settings
