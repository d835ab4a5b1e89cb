#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace rovendal::update {

// The setup program that an update index offers for 64-bit Windows.
struct InstallerUpdateFile {
  std::string filename;
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
};

// "latest.json" as the release store publishes it, and the pending update as it is kept on disk:
//
//   {"version": "1.3.0", "released_at": "...",
//    "platforms": {"windows": {"x64": {"filename": ..., "url": ..., "size": N, "sha256": ...}}}}
struct InstallerUpdateIndex {
  std::string version;
  std::string released_at;
  InstallerUpdateFile file;  // platforms.windows.x64
};

// Reads an index: every key above is required at its level ("missing field `x`"), a key given
// twice is refused ("duplicate field `x`"), other keys are skipped.
Result<InstallerUpdateIndex> parse_installer_update_index(std::string_view text);

// The pending record's bytes: two-blank pretty JSON with the keys in the order above and no line
// feed after the closing brace.
std::string serialize_installer_update_index(const InstallerUpdateIndex& index);

// What the update commands answer: {"version", "released_at"} copied from the index.
nlohmann::ordered_json installer_update_summary(const InstallerUpdateIndex& index);

}  // namespace rovendal::update
