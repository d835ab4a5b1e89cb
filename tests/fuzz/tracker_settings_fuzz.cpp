// The tracker settings file: a refusal names its line and column; a settings object read, one
// switch set and written, reads back with exactly that switch changed, keeps every member the
// Manager does not own and a usable "schema_version", and writing what was read again gives the
// same bytes (parse, write, parse is stable).

#include <optional>

#include <fmt/format.h>

#include "fuzz_check.h"
#include "tracker_settings/settings_file.h"
#include "tracker_settings/tracker_settings.h"
#include "tracker_settings/tracker_settings_commands.h"

namespace rovendal::fuzz {
namespace {

namespace settings = tracker_settings;

// A position counted from 1, and the text naming that same place.
bool names_a_position(const Error& error) {
  const std::optional<TextPosition> position = error.position();
  return position && position->line >= 1 && position->column >= 1 &&
         error.text() ==
             fmt::format("invalid JSON at line {} column {}", position->line, position->column);
}

bool is_usable_schema(const nlohmann::json& value) {
  return value.is_number_unsigned() && value.get<std::uint64_t>() >= 1;
}

void check_switch(const nlohmann::json& document, std::string_view game, std::string_view feature,
                  bool enabled) {
  const std::string written =
      settings::switched_settings_document(document, game, feature, enabled);
  const Result<nlohmann::json> again = settings::parse_settings_json(written);
  require(again.ok() && again->is_object(), "a written settings file reads as an object", written);

  settings::TrackerSettings expected = settings::tracker_settings_from_json(document);
  expected.game(game).feature(feature) = enabled;
  require(settings::tracker_settings_from_json(*again) == expected,
          "exactly the switch set changes", written);

  for (const auto& [key, value] : document.items()) {
    if (key == "games" || key == "schema_version")
      continue;
    require(again->contains(key) && again->at(key) == value,
            "members the Manager does not own are kept", written);
  }
  const auto schema = document.find("schema_version");
  const nlohmann::json expected_schema =
      schema != document.end() && is_usable_schema(*schema) ? *schema : nlohmann::json(1);
  require(again->at("schema_version") == expected_schema,
          "a usable schema version is kept and any other becomes 1", written);

  require(settings::switched_settings_document(*again, game, feature, enabled) == written,
          "writing what was read again gives the same bytes", written);
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  const std::string_view text = input_text(data, size);
  const Result<nlohmann::json> document = settings::parse_settings_json(text);
  if (!document.ok()) {
    require(names_a_position(document.error()), "a refusal names its line and column",
            document.error().text());
    return 0;
  }
  if (!document->is_object())
    return 0;
  // The one switch set depends on the input's length, so every switch gets its turn.
  const std::string_view game = settings::kTrackerGames[size % 2];
  const std::string_view feature = settings::kTrackerFeatures[(size / 2) % 2];
  check_switch(*document, game, feature, (size / 4) % 2 == 0);
  return 0;
}
