/*
 * Converts a linked Steam account between its struct, the compact reply JSON and the versioned
 * stored file, and checks SteamID64 text. Both writers build an ordered JSON object, so members
 * come out in the order they are assigned; the stored form also carries schema_version and a final
 * line feed. The parser walks the stored object member by member through a JsonReader and collects
 * each known value into a StoredMembers record, rejecting repeats. Only once the reader has
 * finished does it check for required members, the version and the id format.
 */
#include "steam/steam_connection.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/json_writer.h"

namespace rovendal::steam {

namespace {

// These two constants together define a SteamID64 for is_steam_id64: for example,
// "76561197960287930" has 17 characters and starts with the prefix.
constexpr std::size_t kSteamIdDigits = 17;
constexpr std::string_view kSteamIdStart = "7656119";

nlohmann::ordered_json persona_json(const SteamConnection& connection) {
  return connection.persona_name ? nlohmann::ordered_json(*connection.persona_name)
                                 : nlohmann::ordered_json(nullptr);
}

// Peeks before reading, so a string or object fails as a type error naming `expected`. A number
// that the reader does not classify as an unsigned integer fails as a value error instead,
// carrying the number's own description.
Result<std::uint64_t> read_unsigned(JsonReader& reader, std::string_view expected) {
  ROVENDAL_ASSIGN_OR_RETURN(const JsonValueKind kind, reader.peek_kind());
  if (kind != JsonValueKind::number)
    return reader.invalid_type(expected);
  ROVENDAL_ASSIGN_OR_RETURN(const JsonNumber number, reader.read_number());
  if (number.kind != JsonNumber::Kind::unsigned_integer)
    return reader.invalid_value(describe_json_number(number), expected);
  return number.unsigned_value;
}

// Each optional stays empty until its member is read, so emptiness doubles as the duplicate check.
// persona_name needs the separate persona_seen flag because a null value leaves it empty yet still
// counts as seen.
struct StoredMembers {
  std::optional<std::uint64_t> schema_version;
  std::optional<std::string> steam_id;
  bool persona_seen = false;
  std::optional<std::string> persona_name;
  std::optional<std::uint64_t> verified_at;
};

// Called with the reader at the member's value. Each branch either consumes that value or returns
// an error.
Result<void> read_member(JsonReader& reader, const std::string& name, StoredMembers& members) {
  const auto duplicate = [&] { return reader.error_here("duplicate field `" + name + "`"); };
  if (name == "schema_version") {
    if (members.schema_version)
      return duplicate();
    ROVENDAL_ASSIGN_OR_RETURN(const std::uint64_t value, read_unsigned(reader, "u32"));
    // The value is read as 64-bit and then range-checked: 4294967296 fails here with its decimal
    // text, while 4294967295 passes and is only rejected later as an unsupported version.
    if (value > std::numeric_limits<std::uint32_t>::max())
      return reader.invalid_value(std::to_string(value), "u32");
    members.schema_version = value;
  } else if (name == "steam_id") {
    if (members.steam_id)
      return duplicate();
    ROVENDAL_ASSIGN_OR_RETURN(const JsonValueKind kind, reader.peek_kind());
    if (kind != JsonValueKind::string)
      return reader.invalid_type("a string");
    // Any string is accepted here; whether it is a SteamID64 is checked only after the whole
    // object has been read.
    ROVENDAL_ASSIGN_OR_RETURN(members.steam_id, reader.read_string());
  } else if (name == "persona_name") {
    if (members.persona_seen)
      return duplicate();
    members.persona_seen = true;
    ROVENDAL_ASSIGN_OR_RETURN(const JsonValueKind kind, reader.peek_kind());
    // A null is consumed and leaves persona_name empty, so null and an absent member yield the
    // same connection.
    if (kind == JsonValueKind::null)
      return reader.read_null();
    if (kind != JsonValueKind::string)
      return reader.invalid_type("a string or null");
    ROVENDAL_ASSIGN_OR_RETURN(members.persona_name, reader.read_string());
  } else if (name == "verified_at") {
    if (members.verified_at)
      return duplicate();
    ROVENDAL_ASSIGN_OR_RETURN(members.verified_at, read_unsigned(reader, "u64"));
  } else {
    // Unknown members are ignored, but each may occur once like any other.
    return reader.skip_value();
  }
  return success();
}

}  // namespace

// Length and prefix are checked first, which rejects most inputs cheaply. The digit loop then
// rejects, for example, a 17-character text that starts "7656119" but holds a letter later on.
bool is_steam_id64(std::string_view text) {
  if (text.size() != kSteamIdDigits || !text.starts_with(kSteamIdStart))
    return false;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

// Unlike the stored form, this has no schema_version; verified_at is written as a JSON number.
std::string serialize_steam_connection(const SteamConnection& connection) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["steam_id"] = connection.steam_id;
  json["persona_name"] = persona_json(connection);
  json["verified_at"] = connection.verified_at;
  return write_json(json, JsonStyle::compact);
}

std::string stored_connection_text(const SteamConnection& connection) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["schema_version"] = 1;
  json["steam_id"] = connection.steam_id;
  json["persona_name"] = persona_json(connection);
  json["verified_at"] = connection.verified_at;
  // The pretty writer ends at the closing brace; the file ends with exactly one line feed.
  return write_json(json, JsonStyle::pretty) + "\n";
}

// The type error names "struct StoredConnection" as what was expected when the text is not an
// object.
Result<SteamConnection> parse_stored_connection(std::string_view text) {
  JsonReader reader(text);
  ROVENDAL_ASSIGN_OR_RETURN(const JsonValueKind kind, reader.peek_kind());
  if (kind != JsonValueKind::object)
    return reader.invalid_type("struct StoredConnection");
  ROVENDAL_TRY(reader.begin_object());
  StoredMembers members;
  // Known names are deduplicated inside read_member through StoredMembers, so only unknown names
  // need this list, which is scanned linearly for each one.
  std::vector<std::string> seen_unknown;
  while (true) {
    auto member = reader.next_member();
    if (!member.ok())
      return std::move(member).error();
    if (!member->has_value())
      break;
    const std::string name = **member;
    const bool known = name == "schema_version" || name == "steam_id" || name == "persona_name" ||
                       name == "verified_at";
    if (!known) {
      for (const std::string& earlier : seen_unknown) {
        if (earlier == name)
          return reader.error_here("duplicate field `" + name + "`");
      }
      seen_unknown.push_back(name);
    }
    ROVENDAL_TRY(read_member(reader, name, members));
  }
  // finish() runs before any semantic check, so its error takes precedence over a missing or
  // invalid member.
  ROVENDAL_TRY(reader.finish());
  // Checks run in a fixed order: missing schema_version, steam_id, verified_at, then the version
  // value, then the id format. A text with schema_version 2 and no steam_id therefore reports the
  // missing steam_id.
  if (!members.schema_version)
    return Error("missing field `schema_version`", ErrorKind::invalid_data);
  if (!members.steam_id)
    return Error("missing field `steam_id`", ErrorKind::invalid_data);
  if (!members.verified_at)
    return Error("missing field `verified_at`", ErrorKind::invalid_data);
  if (*members.schema_version != 1)
    return Error("unsupported schema_version", ErrorKind::invalid_data);
  if (!is_steam_id64(*members.steam_id))
    return Error("steam_id is not a SteamID64", ErrorKind::invalid_data);
  return SteamConnection{*members.steam_id, members.persona_name, *members.verified_at};
}

}  // namespace rovendal::steam
