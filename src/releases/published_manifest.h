#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace rovendal {

// A release's "manifest.json" exactly as the file store publishes it: looser than
// ManifestResponse, completed and validated by release resolution.

struct PublishedManifestFile {
  std::string filename;
  std::string checksum;
  std::uint64_t size = 0;
  std::optional<std::string> install_location;  // filled in from the published locations

  bool operator==(const PublishedManifestFile&) const = default;
};

struct PublishedWindowsPlatform {
  std::string download_url;
  std::vector<PublishedManifestFile> files;
  std::vector<std::string> features;

  bool operator==(const PublishedWindowsPlatform&) const = default;
};

struct PublishedPlatforms {
  PublishedWindowsPlatform windows;

  bool operator==(const PublishedPlatforms&) const = default;
};

struct PublishedManifest {
  std::optional<std::string> version;
  std::optional<std::string> branch;
  std::optional<std::string> build_id;
  std::vector<std::string> changelog;
  std::vector<std::string> dependencies;
  PublishedPlatforms platforms;

  bool operator==(const PublishedManifest&) const = default;
};

// Reads the shape only (which members exist and their JSON types); no text is trimmed or judged.
Result<PublishedManifest> read_published_manifest(const nlohmann::json& value);

}  // namespace rovendal
