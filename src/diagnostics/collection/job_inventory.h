#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/collection/diagnostic_environment.h"
#include "diagnostics/collection/diagnostic_report.h"
#include "platform/file_system.h"
#include "tracker/games/steam_game.h"

namespace rovendal::diagnostics {

// The walk's limits.
inline constexpr std::uint64_t kJobFileSizeLimit = 16ull * 1024 * 1024;
inline constexpr std::uint64_t kJobFileCountLimit = 20'000;
inline constexpr std::uint64_t kJobTotalBytesLimit = 512ull * 1024 * 1024;
inline constexpr int kJobFolderDepthLimit = 8;
// How many skipped entries the report lists; the rest are only counted.
inline constexpr std::size_t kSkippedListCap = 1'000;

// The bucket of a job file from its path components below the job folder: "(root)" for a file in
// the job folder itself, "car_jobs/<folder>" for files deeper in "car_jobs" (any ASCII case), else
// the first folder's name.
std::string job_bucket(const std::vector<std::string>& components);

// Finds the job folders of both games (the installer's folder and Steam's, each folder once), walks
// them within the limits and records what goes into the package and what is left out. Appends the
// skipped-entry and running-game warnings to `warnings`.
JobInventory collect_job_inventory(platform::FileSystem& files,
                                   const DiagnosticEnvironment& environment,
                                   const std::vector<tracker::SteamGame>& steam_games,
                                   std::vector<std::string>& warnings);

// Records a skipped entry; past the list's cap it is only counted.
void add_skipped(JobInventory& inventory, SkippedEntry entry);

}  // namespace rovendal::diagnostics
