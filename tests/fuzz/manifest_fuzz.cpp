// Release manifests: a manifest that reads writes (compact and pretty) to text that reads as the
// same manifest, and one that passes validation keeps what validation promises (addresses in the
// trusted folder, unique destinations under the tracker folder or a game's plugin folder).

#include "fuzz_check.h"
#include "release_properties.h"
#include "releases/manifest_records.h"
#include "releases/manifest_validation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  const Result<ManifestResponse> manifest = parse_manifest_response(input_text(data, size));
  if (!manifest.ok())
    return 0;
  for (JsonStyle style : {JsonStyle::compact, JsonStyle::pretty}) {
    const std::string written = serialize_manifest_response(*manifest, style);
    const Result<ManifestResponse> again = parse_manifest_response(written);
    require(again.ok(), "a written manifest reads again", written);
    require(*again == *manifest, "a written manifest reads as the same manifest", written);
  }
  if (validate_release_manifest(kFileStore, *manifest, manifest->version).ok())
    check_validated_manifest(*manifest);
  return 0;
}
