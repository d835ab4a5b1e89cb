/*
 * Reads the release service's JSON answers into records and writes the branch list back out as
 * JSON. Each reader declares a table of fields, each tying a key and its presence rule to a reader
 * that fills one member of a local record. read_json_record then walks the object with that table.
 * Nested values (the branches object, its two lists, each branch) are read by calling the inner
 * readers from their field's entry. The public parse functions wrap a reader with
 * read_json_document, and writing uses ordered_json so keys come out in insertion order.
 */
#include "releases/release_service_records.h"

#include "base/json_record.h"

namespace rovendal {

namespace {

using Presence = JsonFieldPresence;

// info is returned only after read_json_record succeeds, so a record that failed part-way is never
// handed out.
Result<BranchInfo> read_branch_info(JsonReader& reader) {
  BranchInfo info;
  // latest_version is the only key here with a presence rule other than required.
  const JsonTextField fields[] = {
      {"name", Presence::required, json_into(info.name, read_json_text)},
      {"code", Presence::required, json_into(info.code, read_json_text)},
      {"latest_version", Presence::optional_in_object,
       json_into(info.latest_version, read_json_optional_text)},
      {"description", Presence::required, json_into(info.description, read_json_text)},
  };
  ROVENDAL_TRY(
      read_json_record(reader, {"struct BranchInfo", "struct BranchInfo with 4 elements"}, fields));
  return info;
}

Result<std::vector<BranchInfo>> read_branch_list(JsonReader& reader) {
  return read_json_list<BranchInfo>(reader, read_branch_info);
}

// Both lists use the required rule, so each key must be there even when its list is empty.
Result<BranchesResponse> read_branches(JsonReader& reader) {
  BranchesResponse branches;
  const JsonTextField fields[] = {
      {"available", Presence::required, json_into(branches.available, read_branch_list)},
      {"inactive", Presence::required, json_into(branches.inactive, read_branch_list)},
  };
  ROVENDAL_TRY(read_json_record(
      reader, {"struct BranchesResponse", "struct BranchesResponse with 2 elements"}, fields));
  return branches;
}

Result<VersionV2Response> read_version_response(JsonReader& reader) {
  VersionV2Response response;
  const JsonTextField fields[] = {
      {"version", Presence::required, json_into(response.version, read_json_text)},
      {"branches", Presence::required, json_into(response.branches, read_branches)},
  };
  ROVENDAL_TRY(read_json_record(
      reader, {"struct VersionV2Response", "struct VersionV2Response with 2 elements"}, fields));
  return response;
}

Result<LatestRelease> read_latest_release(JsonReader& reader) {
  LatestRelease release;
  const JsonTextField fields[] = {
      {"version", Presence::required, json_into(release.version, read_json_text)},
      {"branch", Presence::required, json_into(release.branch, read_json_text)},
      {"build_id", Presence::optional, json_into(release.build_id, read_json_optional_text)},
  };
  ROVENDAL_TRY(read_json_record(
      reader, {"struct LatestRelease", "struct LatestRelease with 3 elements"}, fields));
  return release;
}

nlohmann::ordered_json branch_to_json(const BranchInfo& branch) {
  nlohmann::ordered_json json;
  json["name"] = branch.name;
  json["code"] = branch.code;
  // Both branches of the conditional convert to ordered_json; nullptr becomes JSON null.
  json["latest_version"] =
      branch.latest_version ? nlohmann::ordered_json(*branch.latest_version) : nullptr;
  json["description"] = branch.description;
  return json;
}

nlohmann::ordered_json branch_list_to_json(const std::vector<BranchInfo>& branches) {
  // Starting from an explicit array keeps an empty list as [] in the output; a default-constructed
  // ordered_json would stay null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const BranchInfo& branch : branches)
    list.push_back(branch_to_json(branch));
  return list;
}

}  // namespace

// Each parse function reads one whole document with the matching record reader.
Result<VersionV2Response> parse_version_response(std::string_view bytes) {
  return read_json_document<VersionV2Response>(bytes, read_version_response);
}

Result<LatestRelease> parse_latest_release(std::string_view bytes) {
  return read_json_document<LatestRelease>(bytes, read_latest_release);
}

nlohmann::ordered_json version_response_to_json(const VersionV2Response& response) {
  nlohmann::ordered_json json;
  json["version"] = response.version;
  // operator[] on the null json creates the "branches" object on first use, so the keys come out
  // as version, then branches with available before inactive.
  json["branches"]["available"] = branch_list_to_json(response.branches.available);
  json["branches"]["inactive"] = branch_list_to_json(response.branches.inactive);
  return json;
}

}  // namespace rovendal
