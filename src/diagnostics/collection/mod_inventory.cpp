/*
 * Gathers a game's mods from three sources: the game log's text, the "mod" folder beside the log
 * file, and the game's Steam Workshop content folder. collect_mod_inventory reads the active-mod
 * counts and the mounted .scs archives from the log, then lists local mods and workshop items on
 * disk. From the mounted and local lists it then picks the names that hint at trailers or freight.
 * Each list keeps at most kModListCap items and only counts the rest. A folder that cannot be
 * listed adds nothing, and an entry whose metadata cannot be read is skipped, so collection never
 * fails.
 */
#include "diagnostics/collection/mod_inventory.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include <re2/re2.h>

#include "base/unicode.h"
#include "base/utf8.h"
#include "diagnostics/collection/diagnostic_patterns.h"

namespace rovendal::diagnostics {

namespace {

// Captures the total, local and workshop counts; "[mods] Active 5 mods (local: 3, workshop: 2)"
// gives 5, 3 and 2.
const re2::RE2& active_mods_pattern() {
  static const auto pattern = compile_diagnostic_pattern(
      R"((?i)\[mods\]\s+Active\s+(\d+)\s+mods\s+\(local:\s*(\d+),\s*workshop:\s*(\d+)\))");
  return *pattern;
}

// Group 1 is the device, the shortest text ending in ".scs" that is followed by " mounted to".
// Group 2 is the target, up to " pool.".
const re2::RE2& mounted_archive_pattern() {
  static const auto pattern = compile_diagnostic_pattern(
      R"((?i)\[fs\]\s+device\s+(.+?\.scs)\s+mounted\s+to\s+([^\r\n]+?)\s+pool\.)");
  return *pattern;
}

const re2::RE2& dlc_name_pattern() {
  static const auto pattern = compile_diagnostic_pattern(R"((?i)^dlc_.*\.scs$)");
  return *pattern;
}

// Unanchored, so a word matches anywhere inside a name; "my_reefer_pack.scs" matches through
// "reefer".
const re2::RE2& trailer_word_pattern() {
  static const auto pattern = compile_diagnostic_pattern(
      "(?i)trailer|cargo|tandem|semi|container|lowboy|flatbed|reefer|krone|schmitz|kogel|"
      "feldbinder|wielton|tirsan");
  return *pattern;
}

// The game's own archives, compared with a lower-cased file name so that "BASE.scs" is excluded
// too.
constexpr std::array<std::string_view, 10> kGameArchives = {
    "def.scs",     "base.scs",     "core.scs",     "effect.scs",     "locale.scs",
    "version.scs", "base_cfg.scs", "base_map.scs", "base_share.scs", "base_vehicle.scs"};

// Accepts only text that is wholly a decimal number fitting 32 bits. "12" gives 12, while "",
// "12a" and a number above 4294967295 give nullopt.
std::optional<std::uint32_t> parse_count(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

// Strips every quote at either end; "\"a.scs\"" gives a.scs.
std::string_view trim_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == '"')
    text.remove_suffix(1);
  return text;
}

// A list of distinct mods: an item equal in name, path and source to an earlier one is dropped,
// and past the cap the item is only counted.
class UniqueModList {
 public:
  UniqueModList(std::vector<ModItem>& items, std::uint64_t& left_out)
      : items_(items), left_out_(left_out) {}

  void add(ModItem item) {
    // NUL separators keep the fields apart, so name "a" with path "bc" and name "ab" with path "c"
    // give different keys.
    std::string key = item.name + '\0' + item.path + '\0' + item.source;
    // A duplicate is dropped before the cap is checked, so the left-out count holds only distinct
    // items.
    if (!seen_.insert(std::move(key)).second)
      return;
    if (items_.size() >= kModListCap) {
      ++left_out_;
      return;
    }
    items_.push_back(std::move(item));
  }

 private:
  std::vector<ModItem>& items_;
  std::uint64_t& left_out_;
  std::set<std::string> seen_;
};

// A reparse point whose tag is a name surrogate is not taken for a folder, even when its type is
// directory.
bool is_plain_folder(const platform::Metadata& metadata) {
  return metadata.type == platform::EntryType::directory &&
         !(metadata.is_reparse_point && platform::is_name_surrogate(metadata.reparse_tag));
}

std::string lower_case(std::string_view text) {
  return to_lower_unicode(text);
}

std::optional<ModItem> local_mod_entry(platform::FileSystem& files, const platform::WinPath& folder,
                                       const std::string& name) {
  const platform::WinPath path = folder.join_name(name);
  Result<platform::Metadata> metadata = files.metadata(path, false);
  if (!metadata.ok())
    return std::nullopt;
  const std::string shown_name = utf8_lossy(name);
  const std::string shown_path = utf8_lossy(path.text());
  if (is_plain_folder(*metadata))
    return ModItem{shown_name, shown_path, "local_mod_folder"};
  // A file counts only with a .scs or .zip extension in any case, and never as a dlc_ archive.
  const std::string lower = lower_case(shown_name);
  if (!lower.ends_with(".scs") && !lower.ends_with(".zip"))
    return std::nullopt;
  if (matches(shown_name, dlc_name_pattern()))
    return std::nullopt;
  return ModItem{shown_name, shown_path, "local_mod_file"};
}

void collect_local_mods(platform::FileSystem& files, const platform::WinPath& game_log_path,
                        ModFacts& mods) {
  // The "mod" folder sits beside the game log; a log at X\game.log gives X\mod. A path without a
  // parent yields no local mods.
  const std::optional<platform::WinPath> log_folder = game_log_path.parent();
  if (!log_folder)
    return;
  const platform::WinPath folder = log_folder->join("mod");
  Result<std::vector<std::string>> names = files.list_directory(folder);
  if (!names.ok())
    return;
  std::vector<ModItem> found;
  for (const std::string& name : *names) {
    if (std::optional<ModItem> item = local_mod_entry(files, folder, name))
      found.push_back(std::move(*item));
  }
  // By lower-cased name; names equal but for case keep a fixed order by their raw bytes.
  std::vector<std::pair<std::string, ModItem>> keyed;
  keyed.reserve(found.size());
  for (ModItem& item : found)
    keyed.emplace_back(lower_case(item.name), std::move(item));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first)
      return a.first < b.first;
    if (a.second.name != b.second.name)
      return a.second.name < b.second.name;
    return a.second.path < b.second.path;
  });
  // Items are sorted before deduplication and capping, so the cap keeps the first kModListCap
  // names in sorted order.
  UniqueModList local(mods.local_mods, mods.local_mods_left_out);
  for (auto& [key, item] : keyed)
    local.add(std::move(item));
}

void collect_workshop_items(platform::FileSystem& files, const tracker::SteamGame& game,
                            ModFacts& mods) {
  if (!game.library_path)
    return;
  // Looks in <library>\steamapps\workshop\content\<app id>. A game without a library path has no
  // workshop items.
  const platform::WinPath folder = platform::WinPath(*game.library_path)
                                       .join("steamapps")
                                       .join("workshop")
                                       .join("content")
                                       .join(game.app_id);
  Result<std::vector<std::string>> names = files.list_directory(folder);
  if (!names.ok())
    return;
  std::vector<WorkshopItem> found;
  for (const std::string& name : *names) {
    const platform::WinPath path = folder.join_name(name);
    Result<platform::Metadata> metadata = files.metadata(path, false);
    // Only plain subfolders count, and each one's name becomes its workshop id.
    if (metadata.ok() && is_plain_folder(*metadata))
      found.push_back(WorkshopItem{utf8_lossy(name), utf8_lossy(path.text()), "steam_workshop"});
  }
  std::sort(found.begin(), found.end(), [](const WorkshopItem& a, const WorkshopItem& b) {
    return a.workshop_id != b.workshop_id ? a.workshop_id < b.workshop_id : a.path < b.path;
  });
  // Unlike the other lists, workshop items are not deduplicated, only capped and counted.
  for (WorkshopItem& item : found) {
    if (mods.workshop_items.size() >= kModListCap)
      ++mods.workshop_items_left_out;
    else
      mods.workshop_items.push_back(std::move(item));
  }
}

}  // namespace

std::optional<ModItem> mounted_scs_candidate(std::string_view device_text) {
  // Trims white space and then quotes; " \"C:\mods\truck.scs\" " gives the name truck.scs, taken
  // after the last slash or backslash, and the path C:\mods\truck.scs.
  const std::string_view device = trim_quotes(trim_unicode_white_space(device_text));
  const std::size_t slash = device.find_last_of("\\/");
  const std::string_view name = slash == std::string_view::npos ? device : device.substr(slash + 1);
  if (trim_unicode_white_space(name).empty() || matches(name, dlc_name_pattern()))
    return std::nullopt;
  const std::string lower = lower_case(name);
  if (std::find(kGameArchives.begin(), kGameArchives.end(), lower) != kGameArchives.end())
    return std::nullopt;
  return ModItem{std::string(name), std::string(device), "mounted_scs"};
}

ModFacts collect_mod_inventory(platform::FileSystem& files, std::string_view game_log_text,
                               const platform::WinPath& game_log_path,
                               const tracker::SteamGame& game) {
  ModFacts mods;
  // Slot 0 takes the whole match and slots 1 to 3 the three counts. Only the first matching line
  // is read.
  re2::StringPiece groups[4];
  const re2::StringPiece text(game_log_text.data(), game_log_text.size());
  if (active_mods_pattern().Match(text, 0, text.size(), re2::RE2::UNANCHORED, groups, 4)) {
    // A count stays nullopt when no line matches or its digits do not parse.
    mods.active_count = parse_count(std::string_view(groups[1].data(), groups[1].size()));
    mods.active_local = parse_count(std::string_view(groups[2].data(), groups[2].size()));
    mods.active_workshop = parse_count(std::string_view(groups[3].data(), groups[3].size()));
  }
  UniqueModList mounted_list(mods.mounted_non_dlc_scs, mods.mounted_left_out);
  for (const CaptureGroups& mounted : all_captures(game_log_text, mounted_archive_pattern())) {
    if (std::optional<ModItem> item = mounted_scs_candidate(mounted.first))
      mounted_list.add(std::move(*item));
  }
  collect_local_mods(files, game_log_path, mods);
  collect_workshop_items(files, game, mods);

  std::uint64_t relevant_left_out = 0;
  UniqueModList relevant(mods.possibly_relevant, relevant_left_out);
  // Only the mounted and local lists are scanned. An archive found in both keeps one entry in each
  // source's list, and both appear here because their sources differ.
  for (const auto* list : {&mods.mounted_non_dlc_scs, &mods.local_mods}) {
    for (const ModItem& item : *list) {
      if (matches(item.name, trailer_word_pattern()))
        relevant.add(item);
    }
  }
  return mods;
}

}  // namespace rovendal::diagnostics
