#pragma once

// The bodies of "get_tracker_settings" and "set_tracker_feature". Failures answer their
// outermost message alone; nothing is written to the error log.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/network_config.h"
#include "base/result.h"
#include "platform/machine.h"
#include "tracker_settings/tracker_settings.h"

namespace rovendal::tracker_settings {

// The view of the settings file for a release that lists `manifest_features`.
TrackerSettingsView tracker_settings_view(platform::Machine& machine,
                                          const std::vector<std::string>& manifest_features);

// "get_tracker_settings": the view for the installed release's features (none when no release is
// installed or its manifest cannot be read). Never fails.
TrackerSettingsView get_tracker_settings(platform::Machine& machine, const NetworkConfig& network);

// The member `key` of `object`, made an object when it is missing or anything else.
nlohmann::json& ensure_object_entry(nlohmann::json& object, const std::string& key);

// The settings document with one switch changed and the other three written as they were in
// force: unrelated members are kept (numbers read as written in their own spelling),
// "schema_version" is kept when it is a whole number of at least 1 and set to 1 otherwise.
// Serialised with sorted keys and a final line feed.
std::string switched_settings_document(nlohmann::json document, std::string_view game_id,
                                       std::string_view feature, bool enabled);

// "set_tracker_feature": switches one feature of one game by rewriting the settings file, then
// answers the new view.
Result<TrackerSettingsView> set_tracker_feature(platform::Machine& machine,
                                                const NetworkConfig& network,
                                                std::string_view game_id, std::string_view feature,
                                                bool enabled);

}  // namespace rovendal::tracker_settings
