/*
 * Formats the two tagged release errors and serialises a CommandError. The ErrorKind attached here
 * is what release_error_code looks for when it picks the page's code.
 */
#include "releases/release_errors.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json_writer.h"

namespace rovendal {

std::string write_command_error(const CommandError& error) {
  // ordered_json keeps "code" before "message" in the written text.
  nlohmann::ordered_json json;
  json["code"] = error.code;
  json["message"] = error.message;
  return write_json(json, JsonStyle::compact);
}

Error invalid_release_manifest_error(std::string_view version, std::string_view reason) {
  return Error(fmt::format("Release {} has an incompatible manifest: {}", version, reason),
               ErrorKind::invalid_release_manifest);
}

Error platform_release_unavailable_error(std::string_view version, ReleasePlatform platform,
                                         std::string_view reason) {
  return Error(fmt::format("Release {} has no compatible {} build: {}", version,
                           platform_display_name(platform), reason),
               ErrorKind::platform_release_unavailable);
}

}  // namespace rovendal
