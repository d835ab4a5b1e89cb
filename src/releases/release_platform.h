#pragma once

#include <string_view>

namespace rovendal {

// Which build of a release is asked for. This program always asks for Windows.
enum class ReleasePlatform { windows, linux, macos };

// The value sent to the release service as "platform": "windows", "linux", "macos".
std::string_view platform_query_value(ReleasePlatform platform);
// The name shown in messages: "Windows", "Linux", "macOS".
std::string_view platform_display_name(ReleasePlatform platform);

}  // namespace rovendal
