/*
 * Compiles the sixteen log-marker patterns once, on the first call of log_marker(), and hands out
 * the compiled pattern for a Marker. The Marker's numeric value indexes both the pattern table and
 * the compiled array, so the table's order must match the enumeration's order slot for slot.
 */
#include "diagnostics/collection/log_markers.h"

#include <memory>

#include <re2/re2.h>

#include "diagnostics/collection/diagnostic_patterns.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::array<const char*, 16> kMarkerPatterns = {
    R"((?m)Rovendal tracker starting version=([^\s]+))",
    R"((?m)Game detected id=([^\s]+))",
    R"((?m)Rovendal tracker loaded successfully)",
    R"((?m)Authentication successful\s*-\s*online mode)",
    R"((?m)\[Core\]\s+Tracker version:\s*(.+)$)",
    R"((?m)\[SteamAuth\]\s+Login succeeded)",
    R"((?m)\[Core\]\s+Detected Company:\s*(.+?)\s+\()",
    R"((?m)\[Core\]\s+Tracker closed)",
    R"((?m)\[ufs\]\s+Loaded pack set version\s+([^\s]+))",
    R"((?m)loading\s+'Rovendal'\s+'[^']+Rovendal\.(?:dll|so|dylib)')",
    R"((?m)\[ROVENDAL\]\s+\[INFO\]\s+Version:\s*([^\r\n]+))",
    R"((?m)\[ROVENDAL\]\s+\[INFO\]\s+Rovendal:\s+Initialization complete)",
    R"((?m)\[ROVENDAL\]\s+\[INFO\]\s+Plugin loaded successfully!)",
    R"((?m)ApiManager:\s+Authentication successful!)",
    R"((?m)Authentication successful\s+-\s+ONLINE MODE)",
    R"((?m)Plugin unloaded successfully!)",
};

using MarkerSet = std::array<std::unique_ptr<re2::RE2>, 16>;

const MarkerSet& marker_set() {
  // C++ initialises a function-local static exactly once, even when threads make the first call
  // together, so the set is compiled a single time and kept for the life of the process.
  static const MarkerSet markers = [] {
    MarkerSet compiled;
    for (std::size_t i = 0; i < kMarkerPatterns.size(); ++i)
      compiled[i] = compile_diagnostic_pattern(kMarkerPatterns[i]);
    return compiled;
  }();
  return markers;
}

}  // namespace

const re2::RE2& log_marker(Marker marker) {
  return *marker_set()[static_cast<std::size_t>(marker)];
}

}  // namespace rovendal::diagnostics
