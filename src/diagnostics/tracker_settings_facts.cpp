#include "diagnostics/tracker_settings_facts.h"

#include "tracker_settings/settings_file.h"

namespace rovendal::diagnostics {

namespace {

TrackerSettingsSource source_of(tracker_settings::TrackerSettingsSource source) {
  switch (source) {
    case tracker_settings::TrackerSettingsSource::file:
      return TrackerSettingsSource::file;
    case tracker_settings::TrackerSettingsSource::defaults:
      return TrackerSettingsSource::defaults;
    case tracker_settings::TrackerSettingsSource::invalid:
      return TrackerSettingsSource::invalid;
  }
  return TrackerSettingsSource::invalid;
}

GameSwitches switches_of(const tracker_settings::GameTrackerSettings& game) {
  return GameSwitches{game.overlay, game.discord_rpc};
}

}  // namespace

std::optional<platform::WinPath> tracker_settings_file(platform::Machine& machine) {
  return tracker_settings::tracker_settings_path(machine);
}

TrackerSettingsFacts read_tracker_settings_facts(platform::FileSystem& files,
                                                 const platform::WinPath& path) {
  const tracker_settings::LoadedTrackerSettings loaded =
      tracker_settings::read_tracker_settings(files, path);
  TrackerSettingsFacts facts;
  facts.path = path;
  facts.source = source_of(loaded.source);
  facts.detail = loaded.problem;
  facts.ets2 = switches_of(loaded.settings.ets2);
  facts.ats = switches_of(loaded.settings.ats);
  return facts;
}

}  // namespace rovendal::diagnostics
