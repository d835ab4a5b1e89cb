/*
 * Builds the ordered list of folders where Steam may be installed from two fixed tables, the
 * registry values first and the Program Files variables after. Each table is walked in its own
 * order and every usable entry is appended. A caller that stops at the first folder that checks
 * out therefore prefers the earliest entry.
 */
#include "tracker/games/steam_folders.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/unicode.h"
#include "files/entry_checks.h"

namespace rovendal::tracker {

namespace {

struct SteamRegistrySource {
  platform::Hive hive;
  std::string_view key;
  std::string_view value;
};

// The order of this table is the order of the result. Entries are not merged, so if "SteamPath"
// and "InstallPath" hold the same folder, that folder appears twice.
constexpr std::array<SteamRegistrySource, 4> kSteamRegistrySources = {{
    {platform::Hive::current_user, "Software\\Valve\\Steam", "SteamPath"},
    {platform::Hive::current_user, "Software\\Valve\\Steam", "InstallPath"},
    {platform::Hive::local_machine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"},
    {platform::Hive::local_machine, "SOFTWARE\\Valve\\Steam", "InstallPath"},
}};

// These are read only after all four registry entries, with the 32-bit Program Files folder first.
constexpr std::array<std::string_view, 2> kProgramFilesVariables = {"ProgramFiles(x86)",
                                                                    "ProgramFiles"};

}  // namespace

std::vector<platform::WinPath> steam_install_path(platform::Registry& registry,
                                                  const platform::Environment& environment) {
  std::vector<platform::WinPath> candidates;
  for (const SteamRegistrySource& source : kSteamRegistrySources) {
    std::optional<std::string> text =
        read_registry_text(registry, source.hive, source.key, source.value);
    // A missing or unreadable value is skipped rather than failing the whole search.
    if (!text)
      continue;
    std::string folder(trim_unicode_white_space(*text));
    // A value of only whitespace trims to empty and gives no candidate.
    if (folder.empty())
      continue;
    // For example, "C:/Games/Steam" becomes "C:\Games\Steam".
    std::replace(folder.begin(), folder.end(), '/', '\\');
    candidates.emplace_back(std::move(folder));
  }
  for (std::string_view variable : kProgramFilesVariables) {
    std::optional<std::string> program_files = environment.get(variable);
    // Only a set variable adds a candidate, and its value is used untrimmed.
    if (program_files)
      candidates.push_back(platform::WinPath(*program_files).join("Steam"));
  }
  return candidates;
}

}  // namespace rovendal::tracker
