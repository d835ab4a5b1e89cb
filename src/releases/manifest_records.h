#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/result.h"

namespace rovendal {

// One file of a release: where it comes from is its name under the release's download URL,
// where it goes is its install location.
struct ManifestFile {
  std::string filename;
  std::string checksum;  // SHA-256, 64 hexadecimal digits
  std::uint64_t size = 0;
  std::string install_location;

  bool operator==(const ManifestFile&) const = default;
};

struct WindowsPlatform {
  std::string download_url;
  std::vector<ManifestFile> files;
  std::vector<std::string> features;  // tracker feature ids

  bool operator==(const WindowsPlatform&) const = default;
};

struct Platforms {
  WindowsPlatform windows;

  bool operator==(const Platforms&) const = default;
};

// Our own description of one release. The records enforce nothing; validate_release_manifest
// judges them before anything relies on them.
struct ManifestResponse {
  std::string version;
  std::string branch;
  std::optional<std::string> build_id;
  std::vector<std::string> changelog;
  std::vector<std::string> dependencies;
  Platforms platforms;

  bool operator==(const ManifestResponse&) const = default;
};

// Reads a manifest straight from text: one value with white space around it, no byte-order
// mark, exact keys, no repeated known key, unknown keys skipped, the array form accepted.
Result<ManifestResponse> parse_manifest_response(std::string_view text);
// The same rules where a manifest is a member of a larger document.
Result<ManifestResponse> read_manifest_response(JsonReader& reader);

// Members in declared order; build_id only when present, features only when not empty.
nlohmann::ordered_json manifest_to_json(const ManifestResponse& manifest);
std::string serialize_manifest_response(const ManifestResponse& manifest, JsonStyle style);

}  // namespace rovendal
