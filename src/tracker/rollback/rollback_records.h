#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "releases/manifest_records.h"

namespace rovendal::tracker {

inline constexpr std::string_view kRollbackFolderName = "rollback";
inline constexpr std::string_view kRollbackFileName = "rollback.json";
inline constexpr std::size_t kMaxRollbackEntries = 200;
inline constexpr std::uint64_t kMaxRollbackFileSize = 1024ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxRollbackTotalSize = 2ull * 1024 * 1024 * 1024;
inline constexpr std::uint64_t kRollbackMetadataCap = 1024 * 1024;

// One destination of a snapshot: its copy, or none when it did not exist (restoring removes it).
struct RollbackEntry {
  std::string destination;
  std::optional<std::string> backup_file;
  std::optional<std::string> checksum;
  std::uint64_t size = 0;
  bool operator==(const RollbackEntry&) const = default;
};

// "rollback.json": what restoring brings back and which release it replaces.
struct RollbackSnapshot {
  std::uint32_t schema_version = 1;
  std::string version;
  std::string branch;
  std::string replaced_version;
  std::string replaced_branch;
  std::optional<std::string> replaced_build_id;
  ManifestResponse manifest;
  std::vector<RollbackEntry> files;
  bool operator==(const RollbackSnapshot&) const = default;
};

// The restorable snapshot as the page sees it.
struct RollbackInfo {
  std::string version;
  std::string branch;
  std::string replaced_version;
  std::string replaced_branch;
  bool operator==(const RollbackInfo&) const = default;
};

nlohmann::ordered_json to_json(const RollbackInfo& info);
nlohmann::ordered_json to_json(const RollbackSnapshot& snapshot);

// Pretty JSON, two blanks, members in declared order, no line feed at the end.
std::string serialize_rollback_snapshot(const RollbackSnapshot& snapshot);

// Strict read: duplicate and missing members are errors, unknown members skipped, nothing after
// the object. Judges nothing beyond the shape.
Result<RollbackSnapshot> parse_rollback_snapshot(std::string_view text);

}  // namespace rovendal::tracker
