#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "releases/release_platform.h"

namespace rovendal {

// The failure the page receives from the two release commands: it picks its title and advice by
// `code` and shows `message` as details.
struct CommandError {
  std::string code;
  std::string message;

  bool operator==(const CommandError&) const = default;
};

namespace command_error_code {
inline constexpr std::string_view release_service_unavailable = "release_service_unavailable";
inline constexpr std::string_view platform_release_unavailable = "platform_release_unavailable";
inline constexpr std::string_view release_manifest_invalid = "release_manifest_invalid";
inline constexpr std::string_view manifest_download_failed = "manifest_download_failed";
}  // namespace command_error_code

// {"code":...,"message":...}, compact.
std::string write_command_error(const CommandError& error);

// A release whose manifest we refuse: "Release {version} has an incompatible manifest: {reason}",
// of kind ErrorKind::invalid_release_manifest.
Error invalid_release_manifest_error(std::string_view version, std::string_view reason);

// A release without a build for the platform: "Release {version} has no compatible {platform}
// build: {reason}", of kind ErrorKind::platform_release_unavailable.
Error platform_release_unavailable_error(std::string_view version, ReleasePlatform platform,
                                         std::string_view reason);

}  // namespace rovendal
