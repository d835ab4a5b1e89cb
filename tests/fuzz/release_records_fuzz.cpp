// The release service's records and the published release documents: the branch list written
// back reads as the same list; a published manifest completed with the published install
// locations (both read from the input document) and validated keeps what validation promises.

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "fuzz_check.h"
#include "release_properties.h"
#include "releases/published_install_locations.h"
#include "releases/published_manifest.h"
#include "releases/release_resolution.h"
#include "releases/release_service_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  const std::string_view text = input_text(data, size);
  if (const Result<VersionV2Response> versions = parse_version_response(text); versions.ok()) {
    const std::string written = write_json(version_response_to_json(*versions), JsonStyle::compact);
    const Result<VersionV2Response> again = parse_version_response(written);
    require(again.ok() && *again == *versions, "a written branch list reads as the same list",
            written);
  }
  (void)parse_latest_release(text);

  const Result<nlohmann::json> document = parse_json_value(text);
  if (!document.ok())
    return 0;
  Result<PublishedManifest> published = read_published_manifest(*document);
  const Result<InstallLocationMap> locations = parse_install_locations(*document);
  if (!published.ok())
    return 0;
  const std::string version = published->version.value_or("1.4.0");
  const std::optional<std::string> build_id = published->build_id;
  Result<ManifestResponse> manifest = complete_manifest(
      std::move(published).value(), version, "production", build_id,
      locations.ok() ? std::optional<InstallLocationMap>(*locations) : std::nullopt);
  if (manifest.ok() && validate_resolved_manifest(kFileStore, *manifest, version).ok())
    check_validated_manifest(*manifest);
  return 0;
}
