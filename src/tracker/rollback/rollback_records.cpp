/*
 * Converts rollback snapshots and rollback info to JSON and reads snapshots back. Writing builds
 * nlohmann ordered_json objects with keys in a fixed order and pretty-prints the snapshot. Reading
 * walks the document through read_json_record, using a field table for each struct. Each field in
 * the table is bound to a reader that stores into a local record, and that record is returned once
 * every field has been read. The record names passed to read_json_record state how many fields the
 * tables hold.
 */
#include "tracker/rollback/rollback_records.h"

#include <array>
#include <limits>

#include "base/json_reader.h"
#include "base/json_record.h"
#include "base/json_writer.h"

namespace rovendal::tracker {

namespace {

// An absent text is written as JSON null rather than left out, so every written entry carries all
// four keys.
nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// Reads any unsigned 64-bit integer and then narrows it. For example, 4294967296 is refused as an
// invalid u32 value, while 4294967295 passes.
Result<std::uint32_t> read_u32(JsonReader& reader) {
  ROVENDAL_ASSIGN_OR_RETURN(const std::uint64_t value, read_json_u64(reader));
  if (value > std::numeric_limits<std::uint32_t>::max())
    return reader.invalid_value("integer `" + std::to_string(value) + "`", "u32");
  return static_cast<std::uint32_t>(value);
}

Result<RollbackEntry> read_entry(JsonReader& reader) {
  RollbackEntry entry;
  // destination and size must be present; backup_file and checksum may be missing, in which case
  // those fields keep the RollbackEntry defaults.
  const std::array<JsonTextField, 4> fields = {{
      {"destination", JsonFieldPresence::required, json_into(entry.destination, read_json_text)},
      {"backup_file", JsonFieldPresence::optional,
       json_into(entry.backup_file, read_json_optional_text)},
      {"checksum", JsonFieldPresence::optional, json_into(entry.checksum, read_json_optional_text)},
      {"size", JsonFieldPresence::required, json_into(entry.size, read_json_u64)},
  }};
  ROVENDAL_TRY(read_json_record(
      reader, {"struct RollbackEntry", "struct RollbackEntry with 4 elements"}, fields));
  return entry;
}

Result<RollbackSnapshot> read_snapshot(JsonReader& reader) {
  RollbackSnapshot snapshot;
  // The reader is wrapped in a std::function so that the lambda for the files field can capture it
  // by copy.
  const std::function<Result<RollbackEntry>(JsonReader&)> entry_reader = read_entry;
  const std::array<JsonTextField, 8> fields = {{
      {"schema_version", JsonFieldPresence::required, json_into(snapshot.schema_version, read_u32)},
      {"version", JsonFieldPresence::required, json_into(snapshot.version, read_json_text)},
      {"branch", JsonFieldPresence::required, json_into(snapshot.branch, read_json_text)},
      {"replaced_version", JsonFieldPresence::required,
       json_into(snapshot.replaced_version, read_json_text)},
      {"replaced_branch", JsonFieldPresence::required,
       json_into(snapshot.replaced_branch, read_json_text)},
      {"replaced_build_id", JsonFieldPresence::optional,
       json_into(snapshot.replaced_build_id, read_json_optional_text)},
      {"manifest", JsonFieldPresence::required,
       json_into(snapshot.manifest, read_manifest_response)},
      {"files", JsonFieldPresence::required,
       json_into(snapshot.files,
                 [entry_reader](JsonReader& r) {
                   // Each element of the files array is read as a RollbackEntry under the same
                   // field rules.
                   return read_json_list<RollbackEntry>(r, entry_reader);
                 })},
  }};
  ROVENDAL_TRY(read_json_record(
      reader, {"struct RollbackSnapshot", "struct RollbackSnapshot with 8 elements"}, fields));
  return snapshot;
}

}  // namespace

// Only these four keys are written; schema, manifest and files are not part of the info.
nlohmann::ordered_json to_json(const RollbackInfo& info) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["version"] = info.version;
  json["branch"] = info.branch;
  json["replaced_version"] = info.replaced_version;
  json["replaced_branch"] = info.replaced_branch;
  return json;
}

nlohmann::ordered_json to_json(const RollbackSnapshot& snapshot) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["schema_version"] = snapshot.schema_version;
  json["version"] = snapshot.version;
  json["branch"] = snapshot.branch;
  json["replaced_version"] = snapshot.replaced_version;
  json["replaced_branch"] = snapshot.replaced_branch;
  json["replaced_build_id"] = optional_text(snapshot.replaced_build_id);
  // The manifest is written through manifest_to_json and read back by read_manifest_response when
  // parsing.
  json["manifest"] = manifest_to_json(snapshot.manifest);
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const RollbackEntry& entry : snapshot.files) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["destination"] = entry.destination;
    item["backup_file"] = optional_text(entry.backup_file);
    item["checksum"] = optional_text(entry.checksum);
    item["size"] = entry.size;
    files.push_back(std::move(item));
  }
  json["files"] = std::move(files);
  return json;
}

// The snapshot text is pretty-printed, with keys in the order to_json inserts them.
std::string serialize_rollback_snapshot(const RollbackSnapshot& snapshot) {
  return write_json(to_json(snapshot), JsonStyle::pretty);
}

Result<RollbackSnapshot> parse_rollback_snapshot(std::string_view text) {
  return read_json_document<RollbackSnapshot>(text, read_snapshot);
}

}  // namespace rovendal::tracker
