/*
 * Reads and writes the release manifest records. Each reader lists its fields as entries that tie
 * a key and its presence rule to a reader filling one member of a local record. It hands them to
 * read_json_record with two descriptions of the expected type, and returns the record only when
 * that succeeds. Records nest: the manifest reads its platforms, which read the Windows platform,
 * which reads the list of files. The writers build ordered JSON with keys in the same order.
 */
#include "releases/manifest_records.h"

#include "base/json_record.h"

namespace rovendal {

namespace {

using Presence = JsonFieldPresence;

Result<ManifestFile> read_manifest_file(JsonReader& reader) {
  ManifestFile file;
  // Each entry binds a key to json_into over one member of file, which the record reader fills
  // when it meets that key.
  const JsonTextField fields[] = {
      {"filename", Presence::required, json_into(file.filename, read_json_text)},
      {"checksum", Presence::required, json_into(file.checksum, read_json_text)},
      {"size", Presence::required, json_into(file.size, read_json_u64)},
      {"install_location", Presence::required, json_into(file.install_location, read_json_text)},
  };
  // The second description counts four elements, matching the four fields listed above.
  ROVENDAL_TRY(read_json_record(
      reader, {"struct ManifestFile", "struct ManifestFile with 4 elements"}, fields));
  return file;
}

Result<std::vector<ManifestFile>> read_manifest_files(JsonReader& reader) {
  return read_json_list<ManifestFile>(reader, read_manifest_file);
}

Result<WindowsPlatform> read_windows_platform(JsonReader& reader) {
  WindowsPlatform windows;
  const JsonTextField fields[] = {
      {"download_url", Presence::required, json_into(windows.download_url, read_json_text)},
      {"files", Presence::required, json_into(windows.files, read_manifest_files)},
      {"features", Presence::optional, json_into(windows.features, read_json_text_list)},
  };
  ROVENDAL_TRY(read_json_record(
      reader, {"struct WindowsPlatform", "struct WindowsPlatform with 3 elements"}, fields));
  return windows;
}

Result<Platforms> read_platforms(JsonReader& reader) {
  Platforms platforms;
  const JsonTextField fields[] = {
      {"windows", Presence::required, json_into(platforms.windows, read_windows_platform)},
  };
  ROVENDAL_TRY(
      read_json_record(reader, {"struct Platforms", "struct Platforms with 1 element"}, fields));
  return platforms;
}

nlohmann::ordered_json file_to_json(const ManifestFile& file) {
  nlohmann::ordered_json json;
  json["filename"] = file.filename;
  json["checksum"] = file.checksum;
  json["size"] = file.size;
  json["install_location"] = file.install_location;
  return json;
}

nlohmann::ordered_json text_list(const std::vector<std::string>& texts) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const std::string& text : texts)
    list.push_back(text);
  return list;
}

}  // namespace

Result<ManifestResponse> read_manifest_response(JsonReader& reader) {
  ManifestResponse manifest;
  const JsonTextField fields[] = {
      {"version", Presence::required, json_into(manifest.version, read_json_text)},
      {"branch", Presence::required, json_into(manifest.branch, read_json_text)},
      {"build_id", Presence::optional, json_into(manifest.build_id, read_json_optional_text)},
      {"changelog", Presence::required, json_into(manifest.changelog, read_json_text_list)},
      {"dependencies", Presence::required, json_into(manifest.dependencies, read_json_text_list)},
      {"platforms", Presence::required, json_into(manifest.platforms, read_platforms)},
  };
  // The count of six includes the optional build_id.
  ROVENDAL_TRY(read_json_record(
      reader, {"struct ManifestResponse", "struct ManifestResponse with 6 elements"}, fields));
  return manifest;
}

Result<ManifestResponse> parse_manifest_response(std::string_view text) {
  return read_json_document<ManifestResponse>(text, read_manifest_response);
}

nlohmann::ordered_json manifest_to_json(const ManifestResponse& manifest) {
  nlohmann::ordered_json json;
  json["version"] = manifest.version;
  json["branch"] = manifest.branch;
  if (manifest.build_id)
    json["build_id"] = *manifest.build_id;
  json["changelog"] = text_list(manifest.changelog);
  json["dependencies"] = text_list(manifest.dependencies);
  const WindowsPlatform& windows = manifest.platforms.windows;
  nlohmann::ordered_json windows_json;
  windows_json["download_url"] = windows.download_url;
  // files is always written, as [] when empty, because the reader requires that key.
  windows_json["files"] = nlohmann::ordered_json::array();
  for (const ManifestFile& file : windows.files)
    windows_json["files"].push_back(file_to_json(file));
  if (!windows.features.empty())
    windows_json["features"] = text_list(windows.features);
  // Indexing creates "platforms" as an object on first use, holding only "windows".
  json["platforms"]["windows"] = std::move(windows_json);
  return json;
}

// The text keeps the member order manifest_to_json built, and only the layout follows style.
std::string serialize_manifest_response(const ManifestResponse& manifest, JsonStyle style) {
  return write_json(manifest_to_json(manifest), style);
}

}  // namespace rovendal
