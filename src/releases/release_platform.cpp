/*
 * Maps each ReleasePlatform to the text sent to the release service and to the name shown in
 * messages.
 */
#include "releases/release_platform.h"

namespace rovendal {

std::string_view platform_query_value(ReleasePlatform platform) {
  switch (platform) {
    case ReleasePlatform::windows:
      return "windows";
    case ReleasePlatform::linux:
      return "linux";
    case ReleasePlatform::macos:
      return "macos";
  }
  // Reached only for a value outside the three enumerators, which falls back to Windows.
  return "windows";
}

std::string_view platform_display_name(ReleasePlatform platform) {
  switch (platform) {
    case ReleasePlatform::windows:
      return "Windows";
    case ReleasePlatform::linux:
      return "Linux";
    case ReleasePlatform::macos:
      return "macOS";
  }
  return "Windows";
}

}  // namespace rovendal
