/*
 * Reads a published manifest.json into the Published* records, one reader per nesting level.
 * read_published_manifest hands "platforms" to read_platforms, which hands "windows" to
 * read_windows, whose "files" list is read element by element with read_file. Each reader lists
 * its members in a JsonValueField table of member name, whether it may be absent, and a converter
 * that writes into the record being built. read_json_value_record applies that table to the JSON
 * object.
 */
#include "releases/published_manifest.h"

#include "base/json_value_record.h"

namespace rovendal {

namespace {

Result<PublishedManifestFile> read_file(const nlohmann::json& value) {
  PublishedManifestFile file;
  // Only install_location may be absent; size must read as an unsigned 64-bit number.
  const JsonValueField fields[] = {
      {"filename", false, json_value_into(file.filename, json_value_text)},
      {"checksum", false, json_value_into(file.checksum, json_value_text)},
      {"size", false, json_value_into(file.size, json_value_u64)},
      {"install_location", true, json_value_into(file.install_location, json_value_optional_text)},
  };
  ROVENDAL_TRY(read_json_value_record(
      value, {"struct PublishedManifestFile", "struct PublishedManifestFile with 4 elements"},
      fields));
  return file;
}

Result<std::vector<PublishedManifestFile>> read_files(const nlohmann::json& value) {
  // Each element of the "files" array is read with read_file.
  return json_value_list<PublishedManifestFile>(value, read_file);
}

Result<PublishedWindowsPlatform> read_windows(const nlohmann::json& value) {
  PublishedWindowsPlatform windows;
  // features is the only optional member here; the record starts with an empty list.
  const JsonValueField fields[] = {
      {"download_url", false, json_value_into(windows.download_url, json_value_text)},
      {"files", false, json_value_into(windows.files, read_files)},
      {"features", true, json_value_into(windows.features, json_value_text_list)},
  };
  ROVENDAL_TRY(read_json_value_record(
      value, {"struct PublishedWindowsPlatform", "struct PublishedWindowsPlatform with 3 elements"},
      fields));
  return windows;
}

Result<PublishedPlatforms> read_platforms(const nlohmann::json& value) {
  PublishedPlatforms platforms;
  // The single member "windows" is required. resolve_release tests for it before calling this
  // reader, so a missing section is reported as an unavailable platform rather than a shape error.
  const JsonValueField fields[] = {
      {"windows", false, json_value_into(platforms.windows, read_windows)},
  };
  ROVENDAL_TRY(read_json_value_record(
      value, {"struct PublishedPlatforms", "struct PublishedPlatforms with 1 element"}, fields));
  return platforms;
}

}  // namespace

Result<PublishedManifest> read_published_manifest(const nlohmann::json& value) {
  PublishedManifest manifest;
  // Everything except platforms may be absent. An absent version, branch or build_id stays an
  // empty optional, which complete_manifest later fills from the request.
  const JsonValueField fields[] = {
      {"version", true, json_value_into(manifest.version, json_value_optional_text)},
      {"branch", true, json_value_into(manifest.branch, json_value_optional_text)},
      {"build_id", true, json_value_into(manifest.build_id, json_value_optional_text)},
      {"changelog", true, json_value_into(manifest.changelog, json_value_text_list)},
      {"dependencies", true, json_value_into(manifest.dependencies, json_value_text_list)},
      {"platforms", false, json_value_into(manifest.platforms, read_platforms)},
  };
  ROVENDAL_TRY(read_json_value_record(
      value, {"struct PublishedManifest", "struct PublishedManifest with 6 elements"}, fields));
  return manifest;
}

}  // namespace rovendal
