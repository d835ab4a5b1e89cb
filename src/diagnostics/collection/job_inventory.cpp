/*
 * Inventories the job files kept under each game's bin/win_x64/rovendal_jobs folder. Candidate
 * roots come from the detected game folders and Steam's install paths; roots that resolve to the
 * same normalized jobs path are walked once, and each remaining folder is walked recursively in
 * sorted name order, recording files with their archive paths and bucket totals. Per-file, count
 * and total-size limits, unreadable or non-Unicode names, links and overly deep folders become
 * skipped entries, whose list is capped. The walk ends by adding warnings for skips and for games
 * that were running.
 */
#include "diagnostics/collection/job_inventory.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/utf8.h"
#include "diagnostics/zip/zip_entry_name.h"
#include "tracker/games/path_key.h"
#include "tracker/games/supported_game.h"

namespace rovendal::diagnostics {

namespace {

struct Candidate {
  std::string game;  // display name
  platform::WinPath root;
};

// References only: the location is filled in place while walking and moved into the inventory
// afterwards.
struct WalkContext {
  platform::FileSystem& files;
  JobInventory& inventory;
  JobLocation& location;
};

// The four-iterator std::equal is false when the lengths differ, so "car_job" never equals
// "car_jobs".
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0)
      text += separator;
    text += pieces[i];
  }
  return text;
}

void record_file(WalkContext& context, const platform::WinPath& path,
                 const std::vector<std::string>& components, const platform::Metadata& metadata) {
  JobInventory& inventory = context.inventory;
  const std::string shown = utf8_lossy(path.text());
  // A skipped file does not stop the walk, and the byte check below uses the current total, so
  // after one file too large for the remaining budget a later smaller file can still fit.
  if (metadata.size > kJobFileSizeLimit) {
    add_skipped(inventory, {shown, fmt::format("file is larger than {} MB", 16)});
    return;
  }
  if (inventory.total_files >= kJobFileCountLimit) {
    add_skipped(inventory, {shown, fmt::format("more than {} job files", 20000)});
    return;
  }
  if (inventory.total_bytes + metadata.size > kJobTotalBytesLimit) {
    add_skipped(inventory, {shown, fmt::format("job files exceed {} MB in total", 512)});
    return;
  }
  JobFile file;
  // The relative path keeps the real names, while the archive path runs each name through
  // sanitize_archive_name under the location's archive directory.
  file.relative_path = joined(components, "/");
  std::vector<std::string> safe{context.location.archive_directory};
  for (const std::string& component : components)
    safe.push_back(sanitize_archive_name(component));
  file.archive_path = joined(safe, "/");
  file.bucket = job_bucket(components);
  file.source_path = path;
  file.size = metadata.size;
  file.modified_time = from_unix_seconds(metadata.modified_unix_seconds);
  file.modified = format_utc_timestamp(*file.modified_time);
  context.location.files.push_back(std::move(file));
  inventory.total_files += 1;
  inventory.total_bytes += metadata.size;
}

void collect_job_files(WalkContext& context, const platform::WinPath& folder,
                       const std::vector<std::string>& components, int depth) {
  Result<std::vector<std::string>> listed = context.files.list_directory(folder);
  if (!listed.ok()) {
    add_skipped(context.inventory,
                {utf8_lossy(folder.text()),
                 fmt::format("could not list folder: {}", listed.error().text())});
    return;
  }
  std::vector<std::string> names = std::move(listed).value();
  std::sort(names.begin(), names.end());  // ordinal byte order
  for (const std::string& name : names) {
    const platform::WinPath path = folder.join_name(name);
    if (!is_valid_utf8(name)) {
      add_skipped(context.inventory, {utf8_lossy(path.text()), "file name is not valid Unicode"});
      continue;
    }
    // Metadata is read without following links, so a reparse point is seen as itself and skipped
    // below.
    Result<platform::Metadata> metadata = context.files.metadata(path, false);
    if (!metadata.ok()) {
      add_skipped(context.inventory,
                  {path.text(),
                   fmt::format("could not read file information: {}", metadata.error().text())});
      continue;
    }
    if (metadata->is_reparse_point) {
      add_skipped(context.inventory, {path.text(), "links and reparse points are not followed"});
      continue;
    }
    std::vector<std::string> below = components;
    below.push_back(name);
    // Anything that is not a directory is treated as a file; folders are entered only while depth,
    // 0 at the jobs folder, is below the depth limit, and deeper ones are recorded as skipped
    // instead of walked.
    if (metadata->type != platform::EntryType::directory) {
      record_file(context, path, below, *metadata);
    } else if (depth < kJobFolderDepthLimit) {
      collect_job_files(context, path, below, depth + 1);
    } else {
      add_skipped(context.inventory, {path.text(), "folder nesting is deeper than expected"});
    }
  }
}

std::vector<JobBucket> bucket_totals(const std::vector<JobFile>& files) {
  // Ordered by bucket text in byte order, the order the report lists them in.
  std::map<std::string, JobBucket> totals;
  for (const JobFile& file : files) {
    JobBucket& bucket = totals[file.bucket];
    bucket.bucket = file.bucket;
    bucket.files += 1;
    bucket.bytes += file.size;
  }
  std::vector<JobBucket> buckets;
  for (auto& [name, bucket] : totals)
    buckets.push_back(std::move(bucket));
  return buckets;
}

std::vector<Candidate> job_folder_candidates(const DiagnosticEnvironment& environment,
                                             const std::vector<tracker::SteamGame>& steam_games) {
  const auto steam_install = [&](std::size_t index) -> std::optional<platform::WinPath> {
    if (index < steam_games.size() && steam_games[index].install_path)
      return platform::WinPath(*steam_games[index].install_path);
    return std::nullopt;
  };
  const std::string ets2(tracker::game_facts(tracker::SupportedGame::ets2).name);
  const std::string ats(tracker::game_facts(tracker::SupportedGame::ats).name);
  std::vector<Candidate> candidates;
  // Order is ETS2's detected folder, ETS2's Steam install (steam_games[0]), then the same two for
  // ATS (steam_games[1]); absent roots are dropped.
  for (const auto& [game, root] :
       {std::pair{ets2, environment.ets2_game_folder}, std::pair{ets2, steam_install(0)},
        std::pair{ats, environment.ats_game_folder}, std::pair{ats, steam_install(1)}}) {
    if (root)
      candidates.push_back(Candidate{game, *root});
  }
  return candidates;
}

}  // namespace

// Examples: ["a.json"] and an empty list give "(root)", ["x", "a.json"] gives "x", ["CAR_JOBS",
// "y", "a.json"] gives "car_jobs/y", and ["z", "y", "a.json"] gives "z".
std::string job_bucket(const std::vector<std::string>& components) {
  if (components.size() <= 1)
    return "(root)";
  if (components.size() == 2)
    return components[0];
  if (equals_ignoring_ascii_case(components[0], "car_jobs"))
    return "car_jobs/" + components[1];
  return components[0];
}

// Past the cap an entry is only counted, so skipped_count still reports every skip.
void add_skipped(JobInventory& inventory, SkippedEntry entry) {
  if (inventory.skipped.size() >= kSkippedListCap) {
    ++inventory.skipped_left_out;
    return;
  }
  inventory.skipped.push_back(std::move(entry));
}

JobInventory collect_job_inventory(platform::FileSystem& files,
                                   const DiagnosticEnvironment& environment,
                                   const std::vector<tracker::SteamGame>& steam_games,
                                   std::vector<std::string>& warnings) {
  JobInventory inventory;
  std::set<std::string> seen_keys;
  std::set<std::string> used_names;
  for (const Candidate& candidate : job_folder_candidates(environment, steam_games)) {
    const platform::WinPath jobs = candidate.root.join("bin").join("win_x64").join("rovendal_jobs");
    // The detected folder and the Steam install often point at the same game; the normalized key
    // of the jobs path keeps the second from being walked twice.
    if (!seen_keys.insert(tracker::normalize_path_key(utf8_lossy(jobs.text()))).second)
      continue;
    std::string name = "Jobs/" + candidate.game;
    // A second distinct root for the same game becomes "Jobs/<game> (2)", then "(3)", so archive
    // directories never collide.
    for (int number = 2; used_names.count(name) != 0; ++number)
      name = fmt::format("Jobs/{} ({})", candidate.game, number);
    used_names.insert(name);

    JobLocation location;
    location.game = candidate.game;
    location.game_root = utf8_lossy(candidate.root.text());
    location.jobs_directory = utf8_lossy(jobs.text());
    location.archive_directory = name + "/rovendal_jobs";
    // The jobs path must be a real directory, not a link; otherwise the location is still listed,
    // with exists false and no files.
    Result<platform::Metadata> metadata = files.metadata(jobs, false);
    if (metadata.ok() && metadata->type == platform::EntryType::directory &&
        !metadata->is_reparse_point) {
      location.exists = true;
      WalkContext context{files, inventory, location};
      collect_job_files(context, jobs, {}, 0);
      location.buckets = bucket_totals(location.files);
    }
    inventory.locations.push_back(std::move(location));
  }
  // Counted after all locations, so one warning covers skips from every folder, including those
  // left out of the capped list.
  if (inventory.skipped_count() > 0) {
    warnings.push_back(fmt::format("{} job file(s) or folder(s) could not be included",
                                   inventory.skipped_count()));
  }
  if (!environment.games_running.empty()) {
    warnings.push_back(fmt::format("Created while running: {} (job files may still be changing)",
                                   fmt::join(environment.games_running, ", ")));
  }
  return inventory;
}

}  // namespace rovendal::diagnostics
