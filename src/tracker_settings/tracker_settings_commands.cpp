#include "tracker_settings/tracker_settings_commands.h"

#include <algorithm>

#include "base/json_number_text.h"
#include "base/json_writer.h"
#include "base/utf8.h"
#include "files/settings_write.h"
#include "tracker/install/installed_manifest.h"
#include "tracker_settings/settings_file.h"

namespace rovendal::tracker_settings {

namespace {

std::vector<std::string> installed_features(platform::Machine& machine,
                                            const NetworkConfig& network) {
  auto manifest = tracker::read_installed_manifest(machine, network);
  if (!manifest.ok() || !manifest->has_value())
    return {};
  return (*manifest)->platforms.windows.features;
}

// Whatever its size: a number kept as written counts when it is all digits and not "0" (the
// reader refuses leading zeros, so that is the only zero).
bool is_whole_number_from_one(const nlohmann::json& value) {
  if (const auto text = json_number_text(value)) {
    return *text != "0" &&
           std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  return value.is_number_unsigned() && value.get<std::uint64_t>() >= 1;
}

// The document a switch starts from: the file's object, its numbers kept as written so members
// the Manager does not own go back unchanged, or an empty object when the file is missing or
// holds something unusable. A linked file, or one that could not be read at all, is
// refused: replacing it would throw away switches that may well be fine.
Result<nlohmann::json> starting_document(platform::FileSystem& files,
                                         const platform::WinPath& path) {
  const SettingsFileRead read = read_settings_file(files, path);
  const std::string shown = utf8_lossy(path.text());
  switch (read.kind) {
    case SettingsFileRead::Kind::link:
      return Error("Refusing to replace " + shown + ": it is a link or reparse point");
    case SettingsFileRead::Kind::problem:
      if (read.access_failed)
        return Error("Could not read " + shown).caused_by(Error(read.text));
      return nlohmann::json::object();
    case SettingsFileRead::Kind::missing:
      return nlohmann::json::object();
    case SettingsFileRead::Kind::bytes:
      break;
  }
  auto parsed = parse_settings_json(read.text, JsonNumberForm::as_written);
  if (!parsed.ok() || !parsed->is_object())
    return nlohmann::json::object();
  return std::move(parsed).value();
}

}  // namespace

TrackerSettingsView tracker_settings_view(platform::Machine& machine,
                                          const std::vector<std::string>& manifest_features) {
  TrackerSettingsView view;
  view.supported_features = supported_tracker_features(manifest_features);
  const auto path = tracker_settings_path(machine);
  if (!path)
    return view;
  const LoadedTrackerSettings loaded = read_tracker_settings(machine.files(), *path);
  view.path = utf8_lossy(path->text());
  view.settings = loaded.settings;
  if (loaded.problem)
    view.problem = "The tracker settings file " + *loaded.problem + ", so every feature is on.";
  return view;
}

TrackerSettingsView get_tracker_settings(platform::Machine& machine, const NetworkConfig& network) {
  return tracker_settings_view(machine, installed_features(machine, network));
}

nlohmann::json& ensure_object_entry(nlohmann::json& object, const std::string& key) {
  nlohmann::json& entry = object[key];
  if (!entry.is_object())
    entry = nlohmann::json::object();
  return entry;
}

std::string switched_settings_document(nlohmann::json document, std::string_view game_id,
                                       std::string_view feature, bool enabled) {
  const TrackerSettings current = tracker_settings_from_json(document);
  const auto schema = document.find("schema_version");
  if (schema == document.end() || !is_whole_number_from_one(*schema))
    document["schema_version"] = 1;
  nlohmann::json& games = ensure_object_entry(document, "games");
  for (std::string_view game : kTrackerGames) {
    nlohmann::json& game_entry = ensure_object_entry(games, std::string(game));
    for (std::string_view name : kTrackerFeatures) {
      nlohmann::json& feature_entry = ensure_object_entry(game_entry, std::string(name));
      const bool requested = game == game_id && name == feature;
      feature_entry["enabled"] = requested ? enabled : current.game(game).feature(name);
    }
  }
  // nlohmann::json keeps members sorted by key in byte order.
  return write_json_as_read(document, JsonStyle::pretty) + "\n";
}

Result<TrackerSettingsView> set_tracker_feature(platform::Machine& machine,
                                                const NetworkConfig& network,
                                                std::string_view game_id, std::string_view feature,
                                                bool enabled) {
  const auto path = tracker_settings_path(machine);
  if (!path)
    return Error("Could not find the Rovendal settings folder");
  if (!is_tracker_game(game_id))
    return Error("Unknown game " + std::string(game_id));
  if (!is_tracker_feature(feature))
    return Error("Unknown tracker feature " + std::string(feature));
  ROVENDAL_ASSIGN_OR_RETURN(nlohmann::json document, starting_document(machine.files(), *path));
  const std::string bytes =
      switched_settings_document(std::move(document), game_id, feature, enabled);
  ROVENDAL_TRY(write_settings_atomically(machine.files(), *path, bytes));
  return get_tracker_settings(machine, network);
}

}  // namespace rovendal::tracker_settings
