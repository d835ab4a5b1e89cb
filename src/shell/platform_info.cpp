/*
 * Supplies the fixed platform record and its JSON form. get_platform_info returns the same Windows
 * values on every call, and to_json writes them into an ordered object, so the keys appear in
 * field order.
 */
#include "shell/platform_info.h"

namespace rovendal::shell {

PlatformInfo get_platform_info() {
  return PlatformInfo{
      .os = "windows",
      .api_platform = "windows",
      .display_name = "Windows",
      .architecture = "x86_64",
      .distribution = std::nullopt,
      .is_steamos = false,
      .is_steam_deck = false,
      .background_updates = "scheduled-task",
      .close_to_tray = true,
      .game_log_location = "your Windows Documents folder",
      .installer_self_update = true,
  };
}

nlohmann::ordered_json to_json(const PlatformInfo& info) {
  nlohmann::ordered_json json;
  json["os"] = info.os;
  json["api_platform"] = info.api_platform;
  json["display_name"] = info.display_name;
  json["architecture"] = info.architecture;
  // An absent distribution becomes JSON null rather than a missing key, so the object always has
  // the same eleven keys.
  json["distribution"] = info.distribution ? nlohmann::ordered_json(*info.distribution) : nullptr;
  json["is_steamos"] = info.is_steamos;
  json["is_steam_deck"] = info.is_steam_deck;
  json["background_updates"] = info.background_updates;
  json["close_to_tray"] = info.close_to_tray;
  json["game_log_location"] = info.game_log_location;
  json["installer_self_update"] = info.installer_self_update;
  return json;
}

}  // namespace rovendal::shell
