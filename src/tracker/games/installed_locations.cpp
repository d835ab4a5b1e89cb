/*
 * Reads "installed-locations.json" from the installer state folder and turns it into validated
 * game locations. Parsing is strict and table-driven, with the record reader calling one lambda
 * per known key. Reading checks for the file, reads it under a size cap, parses it and checks the
 * schema version. It then appends each saved folder that still holds its game's executable,
 * validated through game_plugin_dir.
 */
#include "tracker/games/installed_locations.h"

#include <array>
#include <limits>

#include "base/json_reader.h"
#include "base/json_record.h"
#include "files/capped_read.h"
#include "files/installer_location.h"
#include "tracker/games/game_folder.h"
#include "tracker/games/game_plugin_dir.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker {

namespace {

// Accepts only integers from 0 to 4294967295. For example, 4294967296 and -1 are invalid values,
// 1.0 is an invalid type, and a non-number fails with invalid_type before anything is read.
Result<std::uint32_t> read_json_u32(JsonReader& reader) {
  ROVENDAL_ASSIGN_OR_RETURN(JsonValueKind kind, reader.peek_kind());
  if (kind != JsonValueKind::number)
    return reader.invalid_type("u32");
  ROVENDAL_ASSIGN_OR_RETURN(JsonNumber number, reader.read_number());
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      if (number.unsigned_value > std::numeric_limits<std::uint32_t>::max())
        break;
      return static_cast<std::uint32_t>(number.unsigned_value);
    case JsonNumber::Kind::negative_integer:
      break;
    case JsonNumber::Kind::floating_point:
      return reader.error_here("invalid type: " + describe_json_number(number) + ", expected u32");
  }
  return reader.invalid_value(describe_json_number(number), "u32");
}

// Each lambda writes into `file` through its reference capture, so the record reader fills the
// struct as it meets keys. Absent optional keys leave nullopt, and an absent "schema_version" is
// refused as required.
Result<InstalledLocationsFile> read_installed_locations_record(JsonReader& reader) {
  InstalledLocationsFile file;
  const std::array<JsonTextField, 3> fields = {{
      {"schema_version", JsonFieldPresence::required,
       [&file](JsonReader& r) -> Result<void> {
         ROVENDAL_ASSIGN_OR_RETURN(file.schema_version, read_json_u32(r));
         return success();
       }},
      {"ets2", JsonFieldPresence::optional,
       [&file](JsonReader& r) -> Result<void> {
         ROVENDAL_ASSIGN_OR_RETURN(file.ets2, read_json_optional_text(r));
         return success();
       }},
      {"ats", JsonFieldPresence::optional,
       [&file](JsonReader& r) -> Result<void> {
         ROVENDAL_ASSIGN_OR_RETURN(file.ats, read_json_optional_text(r));
         return success();
       }},
  }};
  const JsonRecordShape shape{"struct InstalledLocations",
                              "struct InstalledLocations with 3 elements"};
  ROVENDAL_TRY(read_json_record(reader, shape, fields));
  return file;
}

// Appends the saved folder of `game` when it still holds the game's executable.
Result<void> append_saved_location(platform::FileSystem& files,
                                   const std::optional<std::string>& folder, SupportedGame game,
                                   std::vector<GameLocation>& locations) {
  // A game missing from the file, or whose folder no longer holds the executable, is skipped
  // silently. Once the executable is present, any game_plugin_dir failure, such as a plugin folder
  // leading outside, fails the whole read.
  if (!folder)
    return success();
  const GameFacts& facts = game_facts(game);
  if (!has_game_executable(files, platform::WinPath(*folder), facts.executable))
    return success();
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath plugin_dir,
                            game_plugin_dir(files, *folder, facts.executable, facts.name));
  // Stores the game's name with the canonical plugin folder; saved_game_roots maps the name back
  // to the game.
  locations.push_back(GameLocation{std::string(facts.name), std::move(plugin_dir)});
  return success();
}

}  // namespace

Result<InstalledLocationsFile> parse_installed_locations(std::string_view text) {
  return read_json_document<InstalledLocationsFile>(text, read_installed_locations_record);
}

Result<std::vector<GameLocation>> read_installed_locations_in(platform::FileSystem& files,
                                                              const platform::WinPath& state_dir) {
  const platform::WinPath path = state_dir.join(kInstalledLocationsFileName);
  // Any metadata failure, not only a missing file, gives an empty list rather than an error.
  if (!files.metadata(path, /*follow_links=*/true).ok())
    return std::vector<GameLocation>{};

  ROVENDAL_ASSIGN_OR_RETURN(std::string text,
                            read_text_file_capped(files, path, kInstalledLocationsCap));
  ROVENDAL_ASSIGN_OR_RETURN(InstalledLocationsFile file, parse_installed_locations(text));
  // Checked after parsing, so a malformed file reports the JSON reader's message rather than this
  // one.
  if (file.schema_version != 1)
    return Error("Installed game-location metadata is invalid");

  std::vector<GameLocation> locations;
  ROVENDAL_TRY(append_saved_location(files, file.ets2, SupportedGame::ets2, locations));
  ROVENDAL_TRY(append_saved_location(files, file.ats, SupportedGame::ats, locations));
  return locations;
}

Result<std::vector<GameLocation>> read_installed_locations(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath state_dir, installer_state_dir(machine));
  return read_installed_locations_in(machine.files(), state_dir);
}

}  // namespace rovendal::tracker
