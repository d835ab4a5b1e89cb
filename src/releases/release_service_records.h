#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace rovendal {

// One release branch as the release service lists it.
struct BranchInfo {
  std::string name;                           // shown to the user
  std::string code;                           // sent back to the service as "branch"
  std::optional<std::string> latest_version;  // absent when the branch has no release
  std::string description;

  bool operator==(const BranchInfo&) const = default;
};

struct BranchesResponse {
  std::vector<BranchInfo> available;
  std::vector<BranchInfo> inactive;

  bool operator==(const BranchesResponse&) const = default;
};

// The release service's branch list. Carried as received; nothing in it is judged here.
struct VersionV2Response {
  std::string version;
  BranchesResponse branches;

  bool operator==(const VersionV2Response&) const = default;
};

// The latest release of one branch, as the release service answers it.
struct LatestRelease {
  std::string version;
  std::string branch;
  std::optional<std::string> build_id;

  bool operator==(const LatestRelease&) const = default;
};

// Strict readers: exact keys, a repeated known key refused, unknown keys skipped, the array form
// accepted; failures carry the reader's message with its line and column.
Result<VersionV2Response> parse_version_response(std::string_view bytes);
Result<LatestRelease> parse_latest_release(std::string_view bytes);

// Every key always written, in declared order; an absent latest_version as null.
nlohmann::ordered_json version_response_to_json(const VersionV2Response& response);

}  // namespace rovendal
