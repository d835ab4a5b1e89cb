/*
 * Converts the tracker switches between their in-memory form and JSON, and checks names against
 * the known games and features. Reading a document can only turn switches off from their default
 * of on, while writing lists every game and feature in the order of kTrackerGames and
 * kTrackerFeatures.
 */
#include "tracker_settings/tracker_settings.h"

#include <algorithm>

namespace rovendal::tracker_settings {

namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// True when `feature` is switched off in `game_entry` (the object under games -> game).
bool switched_off(const nlohmann::json& game_entry, std::string_view feature) {
  const auto entry = game_entry.find(std::string(feature));
  // A missing or non-object feature entry leaves the switch on, as does an "enabled" that is
  // absent, not a boolean or true; "enabled": 0 does not switch anything off.
  if (entry == game_entry.end() || !entry->is_object())
    return false;
  const auto enabled = entry->find("enabled");
  return enabled != entry->end() && enabled->is_boolean() && !enabled->get<bool>();
}

}  // namespace

std::string_view to_text(TrackerSettingsSource source) {
  switch (source) {
    case TrackerSettingsSource::file:
      return "file";
    case TrackerSettingsSource::defaults:
      return "defaults";
    case TrackerSettingsSource::invalid:
      return "invalid";
  }
  // Reached only for a value outside the three named enumerators.
  return "invalid";
}

nlohmann::ordered_json to_json(const TrackerSettings& settings) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (std::string_view game : kTrackerGames) {
    nlohmann::ordered_json switches = nlohmann::ordered_json::object();
    for (std::string_view feature : kTrackerFeatures)
      switches[std::string(feature)] = settings.game(game).feature(feature);
    json[std::string(game)] = std::move(switches);
  }
  return json;
}

nlohmann::ordered_json to_json(const TrackerSettingsView& view) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["supported_features"] = view.supported_features;
  json["settings"] = to_json(view.settings);
  json["path"] = optional_text(view.path);
  json["problem"] = optional_text(view.problem);
  return json;
}

TrackerSettings tracker_settings_from_json(const nlohmann::json& document) {
  TrackerSettings settings;
  // Any break along document -> "games" -> game leaves the defaults for that part.
  if (!document.is_object())
    return settings;
  const auto games = document.find("games");
  if (games == document.end() || !games->is_object())
    return settings;
  for (std::string_view game : kTrackerGames) {
    const auto game_entry = games->find(std::string(game));
    if (game_entry == games->end() || !game_entry->is_object())
      continue;
    for (std::string_view feature : kTrackerFeatures) {
      if (switched_off(*game_entry, feature))
        settings.game(game).feature(feature) = false;
    }
  }
  return settings;
}

std::vector<std::string> supported_tracker_features(const std::vector<std::string>& listed) {
  std::vector<std::string> supported;
  // Walking the known features rather than the listed ones gives the known order and drops unknown
  // and repeated names: {"discord_rpc", "x", "overlay", "overlay"} gives {"overlay",
  // "discord_rpc"}.
  for (std::string_view feature : kTrackerFeatures) {
    if (std::find(listed.begin(), listed.end(), feature) != listed.end())
      supported.emplace_back(feature);
  }
  return supported;
}

bool is_tracker_game(std::string_view id) {
  return std::find(kTrackerGames.begin(), kTrackerGames.end(), id) != kTrackerGames.end();
}

bool is_tracker_feature(std::string_view name) {
  return std::find(kTrackerFeatures.begin(), kTrackerFeatures.end(), name) !=
         kTrackerFeatures.end();
}

}  // namespace rovendal::tracker_settings
