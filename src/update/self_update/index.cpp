/*
 * Reads and writes the update index as JSON. parse_installer_update_index walks the nested objects
 * with one reader per level, each listing its required keys. The platforms and windows levels only
 * pass the x64 file record up, so the index holds that record directly.
 * serialize_installer_update_index rebuilds the same nesting for the pending record, and
 * installer_update_summary copies only the version and the release time.
 */
#include "update/self_update/index.h"

#include "base/json_reader.h"
#include "base/json_record.h"
#include "base/json_writer.h"

namespace rovendal::update {

namespace {

using Presence = JsonFieldPresence;

Result<InstallerUpdateFile> read_file(JsonReader& reader) {
  InstallerUpdateFile file;
  // Each entry names a key, whether it is required, and the target its value is read into.
  const JsonTextField fields[] = {
      {"filename", Presence::required, json_into(file.filename, read_json_text)},
      {"url", Presence::required, json_into(file.url, read_json_text)},
      {"size", Presence::required, json_into(file.size, read_json_u64)},
      {"sha256", Presence::required, json_into(file.sha256, read_json_text)},
  };
  ROVENDAL_TRY(read_json_record(
      reader, {"struct InstallerUpdateFile", "struct InstallerUpdateFile with 4 elements"},
      fields));
  return file;
}

Result<InstallerUpdateFile> read_architecture(JsonReader& reader) {
  InstallerUpdateFile file;
  // Only "x64" is read, and the architecture object yields that file record itself, so the index
  // has no architecture level.
  const JsonTextField fields[] = {{"x64", Presence::required, json_into(file, read_file)}};
  ROVENDAL_TRY(read_json_record(
      reader,
      {"struct InstallerUpdateArchitecture", "struct InstallerUpdateArchitecture with 1 element"},
      fields));
  return file;
}

Result<InstallerUpdateFile> read_platforms(JsonReader& reader) {
  InstallerUpdateFile file;
  // Only "windows" is read, and its architecture record is passed up unchanged.
  const JsonTextField fields[] = {
      {"windows", Presence::required, json_into(file, read_architecture)}};
  ROVENDAL_TRY(read_json_record(
      reader, {"struct InstallerUpdatePlatforms", "struct InstallerUpdatePlatforms with 1 element"},
      fields));
  return file;
}

Result<InstallerUpdateIndex> read_index(JsonReader& reader) {
  InstallerUpdateIndex index;
  const JsonTextField fields[] = {
      {"version", Presence::required, json_into(index.version, read_json_text)},
      {"released_at", Presence::required, json_into(index.released_at, read_json_text)},
      {"platforms", Presence::required, json_into(index.file, read_platforms)},
  };
  ROVENDAL_TRY(read_json_record(
      reader, {"struct InstallerUpdateIndex", "struct InstallerUpdateIndex with 3 elements"},
      fields));
  return index;
}

}  // namespace

Result<InstallerUpdateIndex> parse_installer_update_index(std::string_view text) {
  return read_json_document<InstallerUpdateIndex>(text, read_index);
}

std::string serialize_installer_update_index(const InstallerUpdateIndex& index) {
  // ordered_json keeps keys in insertion order, so the same index always gives the same record
  // bytes.
  nlohmann::ordered_json file;
  file["filename"] = index.file.filename;
  file["url"] = index.file.url;
  file["size"] = index.file.size;
  file["sha256"] = index.file.sha256;
  nlohmann::ordered_json value;
  value["version"] = index.version;
  value["released_at"] = index.released_at;
  // Rebuilds the platforms, windows and x64 nesting that read_platforms and read_architecture
  // expect.
  value["platforms"]["windows"]["x64"] = std::move(file);
  return write_json(value, JsonStyle::pretty);
}

nlohmann::ordered_json installer_update_summary(const InstallerUpdateIndex& index) {
  nlohmann::ordered_json summary;
  summary["version"] = index.version;
  summary["released_at"] = index.released_at;
  return summary;
}

}  // namespace rovendal::update
