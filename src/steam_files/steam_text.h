#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace rovendal::steam_files {

// How much of Steam's own text files (app manifests, "libraryfolders.vdf", "loginusers.vdf" and
// "registry.vdf" as the diagnostics read them) is read: their last 4 MiB.
inline constexpr std::uint64_t kSteamTextLimit = 4 * 1024 * 1024;

// The patterns that read Steam's text files. Each is compiled once, on first use, and shared
// read-only by every thread.
const re2::RE2& install_dir_pattern();   // an app manifest's "installdir" entry
const re2::RE2& build_id_pattern();      // an app manifest's "buildid" entry
const re2::RE2& state_flags_pattern();   // an app manifest's "StateFlags" entry
const re2::RE2& library_path_pattern();  // a "path" entry of libraryfolders.vdf, at any depth

// Capture group 1 of the leftmost match, trimmed of white space; nothing when the pattern does not
// match or the group did not take part.
std::optional<std::string> first_capture(std::string_view text, const re2::RE2& pattern);

// Every library folder named in a "libraryfolders.vdf" text, in text order, with the doubled
// backslashes that Steam writes turned into single ones. Nothing is trimmed or checked here.
std::vector<std::string> library_paths_in_vdf(std::string_view vdf_text);

// Each pair of consecutive backslashes becomes one, scanning left to right without overlap, so
// three in a row become two.
std::string collapse_doubled_backslashes(std::string_view text);

}  // namespace rovendal::steam_files
