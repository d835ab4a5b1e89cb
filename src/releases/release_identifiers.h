#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace rovendal {

// A branch code as sent to the release service: 1 to 64 ASCII letters, digits, "_" or "-", not
// trimmed. Fails with "Invalid release branch".
Result<void> validate_release_branch(std::string_view branch);

// A release version: trimmed of Unicode white space, then 1 to 64 ASCII letters, digits, ".",
// "+" or "-" ("Invalid release version"), and after any leading lower-case "v" a Semantic
// Versioning 2.0.0 version (the parser's message). Returns the trimmed text, "v" included.
Result<std::string> validate_release_version(std::string_view version);

// A build identifier, exactly as given: 1 to 128 bytes, first an ASCII letter or digit, then
// ASCII letters, digits, "-", "." or "_", and no "..". Fails with "Invalid release build ID".
Result<std::string> validate_build_id(std::string_view build_id);

}  // namespace rovendal
