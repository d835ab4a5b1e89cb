/*
 * Finds, reads and parses the tracker settings file. read_settings_file turns one bounded
 * plain-file read into a missing, link, problem or bytes outcome, and parse_settings_json drops a
 * byte-order mark before parsing. read_tracker_settings chains the two: a missing file yields the
 * defaults, and every unusable outcome becomes an invalid result carrying its problem text.
 */
#include "tracker_settings/settings_file.h"

#include <fmt/format.h>

#include "base/json_reader.h"
#include "files/plain_file_read.h"
#include "services/settings_folder.h"

namespace rovendal::tracker_settings {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string too_large_problem() {
  // With the cap of 65,536 this reads "is larger than 64 KB".
  return fmt::format("is larger than {} KB", kTrackerSettingsCap / 1024);
}

// The settings stay default-constructed, so an invalid file leaves every switch on, with the
// problem kept alongside.
LoadedTrackerSettings invalid(std::string problem) {
  LoadedTrackerSettings loaded;
  loaded.problem = std::move(problem);
  loaded.source = TrackerSettingsSource::invalid;
  return loaded;
}

}  // namespace

std::optional<platform::WinPath> tracker_settings_path(platform::Machine& machine) {
  const auto folder = services::roaming_settings_folder(machine);
  if (!folder)
    return std::nullopt;
  return folder->join(kTrackerSettingsFileName);
}

SettingsFileRead read_settings_file(platform::FileSystem& files, const platform::WinPath& path) {
  // Asking for one byte past the cap lets an oversized file show itself: 65,537 bytes read means
  // the file is over the limit.
  const PlainFileRead read = read_plain_file(files, path, kTrackerSettingsCap + 1);
  SettingsFileRead result;
  switch (read.outcome) {
    case PlainFileRead::Outcome::missing:
      result.kind = SettingsFileRead::Kind::missing;
      return result;
    case PlainFileRead::Outcome::link:
      result.kind = SettingsFileRead::Kind::link;
      return result;
    case PlainFileRead::Outcome::not_a_file:
      result.kind = SettingsFileRead::Kind::problem;
      result.text = "is not a file";
      return result;
    case PlainFileRead::Outcome::failed:
      result.kind = SettingsFileRead::Kind::problem;
      // Only this outcome sets access_failed, marking trouble reaching the file rather than with
      // what it holds.
      result.text = "could not be read: " + read.error->text();
      result.access_failed = true;
      return result;
    case PlainFileRead::Outcome::bytes:
      break;
  }
  // Both the reported size and the bytes actually read are checked, and either one over the cap
  // refuses the file.
  if (read.size > kTrackerSettingsCap || read.bytes.size() > kTrackerSettingsCap) {
    result.kind = SettingsFileRead::Kind::problem;
    result.text = too_large_problem();
    return result;
  }
  result.kind = SettingsFileRead::Kind::bytes;
  result.text = read.bytes;
  return result;
}

Error invalid_json_error(TextPosition position) {
  return json_error_at("invalid JSON", position);
}

Result<nlohmann::json> parse_settings_json(std::string_view bytes, JsonNumberForm numbers) {
  if (bytes.starts_with(kByteOrderMark))
    bytes.remove_prefix(kByteOrderMark.size());
  auto parsed = parse_json_value(bytes, numbers);
  // A parse error without a position is reported at a default TextPosition.
  if (!parsed.ok())
    return invalid_json_error(parsed.error().position().value_or(TextPosition{}));
  return std::move(parsed).value();
}

LoadedTrackerSettings read_tracker_settings(platform::FileSystem& files,
                                            const platform::WinPath& path) {
  const SettingsFileRead read = read_settings_file(files, path);
  switch (read.kind) {
    case SettingsFileRead::Kind::missing:
      // A default LoadedTrackerSettings has source defaults and no problem.
      return LoadedTrackerSettings{};
    case SettingsFileRead::Kind::link:
      return invalid("is a link or reparse point");
    case SettingsFileRead::Kind::problem:
      return invalid(read.text);
    case SettingsFileRead::Kind::bytes:
      break;
  }
  auto document = parse_settings_json(read.text);
  if (!document.ok())
    return invalid(document.error().text());
  // Valid JSON that is not an object, such as an array or a bare number, is refused.
  if (!document->is_object())
    return invalid("is not a JSON object");
  LoadedTrackerSettings loaded;
  loaded.settings = tracker_settings_from_json(*document);
  loaded.source = TrackerSettingsSource::file;
  return loaded;
}

}  // namespace rovendal::tracker_settings
