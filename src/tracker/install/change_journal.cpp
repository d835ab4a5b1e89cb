/*
 * Keeps the pending-change record as JSON in the installer state folder. serialize_pending_change
 * and parse_pending_change convert a PendingChange to and from text, and the write, read and
 * remove functions all address the one path from record_path. Parsing is strict: a missing member,
 * wrong type or unknown kind yields the same "malformed" error, while optional texts accept a
 * missing member or null. Members not read here are ignored. The manifest travels as compact JSON
 * text inside a string member and is parsed again on reading.
 */
#include "tracker/install/change_journal.h"

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "files/capped_read.h"
#include "files/file_transaction.h"
#include "files/installer_location.h"
#include "files/remove_path.h"
#include "tracker/games/install_root_guard.h"

namespace rovendal::tracker {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The most bytes read_pending_change reads of the record, 4 MiB.
constexpr std::uint64_t kPendingChangeCap = 4 * 1024 * 1024;

// One message serves every shape error, so it does not say which member was wrong.
Error malformed() {
  return Error("The record of an interrupted change is malformed");
}

OrderedJson optional_text(const std::optional<std::string>& text) {
  // An absent value is written as null, which optional_text_member reads back as absent, so absent
  // values survive a round trip.
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

// These names are what read_kind matches. Renaming one makes records already written with it
// unreadable.
std::string_view kind_name(PendingChange::Kind kind) {
  switch (kind) {
    case PendingChange::Kind::install:
      return "install";
    case PendingChange::Kind::restore:
      return "restore";
    case PendingChange::Kind::rollback:
      return "rollback";
  }
  // Reached only by a value outside the three enumerators.
  return "install";
}

Result<std::string> text_member(const Json& object, const char* name) {
  const auto found = object.find(name);
  // A present member of another type, such as a number, is malformed rather than converted.
  if (found == object.end() || !found->is_string())
    return malformed();
  return found->get_ref<const std::string&>();
}

Result<std::optional<std::string>> optional_text_member(const Json& object, const char* name) {
  const auto found = object.find(name);
  // A missing member and null both read as none; only a value that is neither null nor a string is
  // malformed.
  if (found == object.end() || found->is_null())
    return std::optional<std::string>();
  if (!found->is_string())
    return malformed();
  return std::optional<std::string>(found->get_ref<const std::string&>());
}

Result<PendingChange::Kind> read_kind(const Json& object) {
  ROVENDAL_ASSIGN_OR_RETURN(const std::string kind, text_member(object, "kind"));
  // Matching through kind_name keeps the names in one place. Text such as "upgrade" is malformed.
  for (auto candidate : {PendingChange::Kind::install, PendingChange::Kind::restore,
                         PendingChange::Kind::rollback}) {
    if (kind == kind_name(candidate))
      return candidate;
  }
  return malformed();
}

Result<std::vector<GameLocation>> read_locations(const Json& object) {
  const auto found = object.find("locations");
  // An empty array gives no locations. The game text is taken as it is, not checked against the
  // supported games.
  if (found == object.end() || !found->is_array())
    return malformed();
  std::vector<GameLocation> locations;
  for (const Json& item : *found) {
    if (!item.is_object())
      return malformed();
    ROVENDAL_ASSIGN_OR_RETURN(std::string game, text_member(item, "game"));
    ROVENDAL_ASSIGN_OR_RETURN(std::string path, text_member(item, "path"));
    locations.push_back({std::move(game), platform::WinPath(std::move(path))});
  }
  return locations;
}

Result<std::vector<PendingReplacement>> read_replacements(const Json& object) {
  const auto found = object.find("replacements");
  if (found == object.end() || !found->is_array())
    return malformed();
  std::vector<PendingReplacement> replacements;
  for (const Json& item : *found) {
    if (!item.is_object())
      return malformed();
    PendingReplacement replacement;
    ROVENDAL_ASSIGN_OR_RETURN(replacement.destination, text_member(item, "destination"));
    ROVENDAL_ASSIGN_OR_RETURN(replacement.source, optional_text_member(item, "source"));
    ROVENDAL_ASSIGN_OR_RETURN(replacement.checksum, text_member(item, "checksum"));
    // The size must be an unsigned JSON integer, so -1, 1.5 and "10" are all malformed.
    const auto size = item.find("size");
    if (size == item.end() || !size->is_number_unsigned())
      return malformed();
    replacement.size = size->get<std::uint64_t>();
    replacements.push_back(std::move(replacement));
  }
  return replacements;
}

// Each of the four public functions uses this path, so one that cannot find the state folder
// fails.
Result<platform::WinPath> record_path(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(const platform::WinPath state_dir, installer_state_dir(machine));
  return state_dir.join(kPendingChangeFileName);
}

}  // namespace

std::string serialize_pending_change(const PendingChange& change) {
  // ordered_json keeps insertion order, so the record lists members in the order set below.
  OrderedJson json = OrderedJson::object();
  json["kind"] = kind_name(change.kind);
  json["background_update"] = change.background_update;
  // The manifest is nested as a string, not an object, and parse_pending_change reads it back with
  // text_member.
  json["manifest"] = serialize_manifest_response(change.manifest, JsonStyle::compact);
  OrderedJson locations = OrderedJson::array();
  for (const GameLocation& location : change.locations)
    locations.push_back({{"game", location.game}, {"path", location.path.text()}});
  json["locations"] = std::move(locations);
  json["ets2_folder"] = optional_text(change.ets2_folder);
  json["ats_folder"] = optional_text(change.ats_folder);
  OrderedJson replacements = OrderedJson::array();
  for (const PendingReplacement& replacement : change.replacements) {
    OrderedJson item = OrderedJson::object();
    item["destination"] = replacement.destination;
    item["source"] = optional_text(replacement.source);
    item["size"] = replacement.size;
    item["checksum"] = replacement.checksum;
    replacements.push_back(std::move(item));
  }
  json["replacements"] = std::move(replacements);
  json["snapshot_folder"] = optional_text(change.snapshot_folder);
  return write_json(json, JsonStyle::pretty);
}

Result<PendingChange> parse_pending_change(std::string_view text) {
  ROVENDAL_ASSIGN_OR_RETURN(const Json json, parse_json_value(text));
  // A parse failure returns parse_json_value's own error. Valid JSON that is not an object, such
  // as "[]", is malformed.
  if (!json.is_object())
    return malformed();
  PendingChange change;
  // Members are read in a fixed order, and the first bad one stops parsing.
  ROVENDAL_ASSIGN_OR_RETURN(change.kind, read_kind(json));
  const auto background = json.find("background_update");
  if (background == json.end() || !background->is_boolean())
    return malformed();
  change.background_update = background->get<bool>();
  ROVENDAL_ASSIGN_OR_RETURN(const std::string manifest_text, text_member(json, "manifest"));
  ROVENDAL_ASSIGN_OR_RETURN(change.manifest, parse_manifest_response(manifest_text));
  ROVENDAL_ASSIGN_OR_RETURN(change.locations, read_locations(json));
  ROVENDAL_ASSIGN_OR_RETURN(change.ets2_folder, optional_text_member(json, "ets2_folder"));
  ROVENDAL_ASSIGN_OR_RETURN(change.ats_folder, optional_text_member(json, "ats_folder"));
  ROVENDAL_ASSIGN_OR_RETURN(change.replacements, read_replacements(json));
  ROVENDAL_ASSIGN_OR_RETURN(change.snapshot_folder, optional_text_member(json, "snapshot_folder"));
  return change;
}

Result<void> write_pending_change(platform::Machine& machine, const PendingChange& change) {
  ROVENDAL_ASSIGN_OR_RETURN(const platform::WinPath path, record_path(machine));
  std::vector<FileReplacement> replacements;
  // The transaction holds this single file, and the lambda hands each folder it is given to
  // guard_install_root.
  replacements.push_back({path, FileContent::bytes(serialize_pending_change(change))});
  platform::FileSystem& files = machine.files();
  return apply_file_transaction(
      machine, std::move(replacements),
      [&files](const platform::WinPath& folder) { return guard_install_root(files, folder); });
}

Result<std::optional<PendingChange>> read_pending_change(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(const platform::WinPath path, record_path(machine));
  auto metadata = machine.files().metadata(path, false);
  if (!metadata.ok()) {
    // Only not_found means no change was cut off; any other metadata error is returned as it is.
    if (metadata.error().kind() == ErrorKind::not_found)
      return std::optional<PendingChange>();
    return std::move(metadata).error();
  }
  ROVENDAL_ASSIGN_OR_RETURN(const std::string text,
                            read_text_file_capped(machine.files(), path, kPendingChangeCap));
  // A record that does not parse fails rather than reading as absent, so a damaged record is not
  // taken for no pending change.
  ROVENDAL_ASSIGN_OR_RETURN(PendingChange change, parse_pending_change(text));
  return std::optional<PendingChange>(std::move(change));
}

Result<void> remove_pending_change(platform::Machine& machine) {
  ROVENDAL_ASSIGN_OR_RETURN(const platform::WinPath path, record_path(machine));
  // This uses the same path as writing and reading, so it removes exactly the record they handle.
  return remove_path(machine.files(), path);
}

}  // namespace rovendal::tracker
