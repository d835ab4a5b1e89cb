/*
 * Judges a chosen game folder through the plugin-folder check and serialises the verdict as
 * ordered JSON with a fixed key set.
 */
#include "tracker/games/game_compatibility.h"

#include "base/unicode.h"
#include "tracker/games/game_plugin_dir.h"

namespace rovendal::tracker {

namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  // An absent value becomes JSON null, so every key is present in the output.
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json to_json(const GameCompatibility& compatibility) {
  nlohmann::ordered_json json;
  json["status"] = compatibility.status;
  json["path"] = optional_text(compatibility.path);
  json["runtime"] = optional_text(compatibility.runtime);
  json["architecture"] = optional_text(compatibility.architecture);
  json["reason"] = optional_text(compatibility.reason);
  return json;
}

GameCompatibility game_compatibility(platform::FileSystem& files,
                                     const std::optional<std::string>& folder, SupportedGame game) {
  GameCompatibility verdict;
  // A folder of only white space counts as no folder; otherwise the untrimmed text is what gets
  // checked and reported.
  if (!folder || trim_unicode_white_space(*folder).empty()) {
    verdict.status = "not-selected";
    return verdict;
  }
  const GameFacts& facts = game_facts(game);
  Result<platform::WinPath> plugin_dir =
      game_plugin_dir(files, *folder, facts.executable, facts.name);
  // Set before the check so that an invalid verdict still carries the folder as sent.
  verdict.path = *folder;
  if (!plugin_dir.ok()) {
    verdict.status = "invalid";
    verdict.reason = plugin_dir.error().text();
    return verdict;
  }
  // Only the check's success decides; runtime and architecture are fixed values.
  verdict.status = "supported";
  verdict.runtime = "windows";
  verdict.architecture = "x86_64";
  return verdict;
}

}  // namespace rovendal::tracker
