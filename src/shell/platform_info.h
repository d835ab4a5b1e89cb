#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace rovendal::shell {

// What the page adapts its wording and features to. This program runs only on 64-bit Windows, so
// the record is always the same Windows one; the page assumes the same values until it has asked.
struct PlatformInfo {
  std::string os;
  std::string api_platform;
  std::string display_name;
  std::string architecture;
  std::optional<std::string> distribution;
  bool is_steamos = false;
  bool is_steam_deck = false;
  std::string background_updates;
  bool close_to_tray = false;
  std::string game_log_location;
  bool installer_self_update = false;
};

PlatformInfo get_platform_info();

// The record as a JSON object, keys in field order, distribution null when absent.
nlohmann::ordered_json to_json(const PlatformInfo& info);

}  // namespace rovendal::shell
