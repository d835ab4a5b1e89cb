#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/result.h"

namespace rovendal {

// One name of a Windows path (a folder or file name) as Windows accepts it to create: 1 to 255
// UTF-8 bytes, no trailing space or full stop, no control character or one of " * / : < > ? \ |,
// and no reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9) before the first full stop.
// Fails with "Invalid Windows path component: {}" or "Reserved Windows path component: {}".
Result<void> validate_windows_path_component(std::string_view component);

// The key under which two paths are compared or collected: "/" becomes "\", ASCII A-Z are lowered,
// anything that is not valid UTF-8 becomes U+FFFD. Nothing else is normalised.
std::string path_compare_key(std::string_view path);

// The path without its extended-length prefix, for text that is shown or stored:
// "\\?\UNC\server\share\x" becomes "\\server\share\x" and "\\?\C:\x" becomes "C:\x".
std::string display_path(std::string_view path);

// `text` for use inside a PowerShell single-quoted literal: every quote character PowerShell ends
// such a literal at (the apostrophe and U+2018 to U+201B) is doubled.
std::string escape_powershell_single_quoted(std::string_view text);

// "{label} is not valid Unicode: {path}", for a path that must be stored or compared as text.
Error not_unicode_error(std::string_view label, std::string_view path);

}  // namespace rovendal
