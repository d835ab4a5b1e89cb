/*
 * Turns the release store's published install-location document into a name-to-location map and
 * answers lookups in it. parse_install_locations rewrites a leading "{game}" through
 * expand_game_placeholder as it reads. Lookups through published_install_location therefore return
 * text already in placeholder form.
 */
#include "releases/published_install_locations.h"

#include <fmt/format.h>

#include "base/white_space.h"
#include "releases/install_location_rules.h"

namespace rovendal {

Result<InstallLocationMap> parse_install_locations(const nlohmann::json& value) {
  if (!value.is_object() || !value.contains("windows") || !value["windows"].is_object()) {
    return Error("Install locations have no Windows section");
  }
  InstallLocationMap map;
  // nlohmann::json keeps object members sorted by key, so the first bad member found is the first
  // in name order.
  for (const auto& [name, location] : value["windows"].items()) {
    // The trim only judges emptiness; the stored location keeps its surrounding white space.
    if (!location.is_string() ||
        trim_unicode_white_space(location.get_ref<const std::string&>()).empty()) {
      return Error(fmt::format("Install location for {} is invalid", name));
    }
    map.emplace(name, expand_game_placeholder(location.get_ref<const std::string&>()));
  }
  return map;
}

std::string expand_game_placeholder(std::string_view text) {
  constexpr std::string_view kShortForm = "{game}";
  // "{game}" anywhere else, such as "bin\{game}", is kept as it is.
  if (!text.starts_with(kShortForm))
    return std::string(text);
  return std::string(kGamePlaceholder) + std::string(text.substr(kShortForm.size()));
}

Result<std::string> published_install_location(std::string_view filename,
                                               const std::optional<InstallLocationMap>& map) {
  const Error missing(fmt::format("No install location is published for {}", filename));
  if (!map)
    return missing;
  // If both "A.dll" and "a.dll" are published, a lookup for "a.dll" takes the exact entry.
  // Otherwise the first case-insensitive hit in the map's unspecified order is used.
  if (auto found = map->find(std::string(filename)); found != map->end())
    return found->second;
  const std::string wanted = ascii_lowercase(filename);
  for (const auto& [name, location] : *map) {
    // The size comparison skips most names before any lower-casing.
    if (name.size() == filename.size() && ascii_lowercase(name) == wanted)
      return location;
  }
  return missing;
}

}  // namespace rovendal
