#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace rovendal::diagnostics {

// Refuses, with "invalid archive entry name", an entry name that could lead an extracting program
// out of its target folder: an empty name, one that starts with "/" or "\", one that starts with a
// drive ("C:"), and one with a ".." piece when split at both "/" and "\". Empty and "." pieces
// pass.
Result<void> check_archive_entry_name(std::string_view name);

// One piece of an entry name made safe to join with "/": each of " * / : < > ? \ | and each control
// character (U+0000 to U+001F, U+007F to U+009F) becomes "_"; an empty result, "." or ".." becomes
// "_". Everything else stays, blanks, dots and non-Latin letters included.
std::string sanitize_archive_name(std::string_view piece);

}  // namespace rovendal::diagnostics
