/*
 * Turns Steam's own files into a SteamGame record. steam_libraries gives the library list, and
 * detect_steam_game walks that list in order, reading each library's app manifest for the game.
 * Both read through read_text_tail with kSteamTextLimit, so only the tail of an oversized file is
 * parsed. Every record starts from steam_game_not_found's fixed texts, and detection adds the path
 * and manifest fields on top.
 */
#include "tracker/games/steam_game.h"

#include <set>

#include "base/utf8.h"
#include "files/entry_checks.h"
#include "files/file_tail.h"
#include "steam_files/steam_text.h"
#include "tracker/games/game_folder.h"
#include "tracker/games/path_key.h"

namespace rovendal::tracker {

namespace {

// Lossy conversion keeps a path that is not valid Unicode reportable instead of failing.
std::string path_text(const platform::WinPath& path) {
  return utf8_lossy(path.text());
}

// For example, Euro Truck Simulator 2, with app id "227300", gives
// library\steamapps\appmanifest_227300.acf.
platform::WinPath app_manifest_path(const platform::WinPath& library, SupportedGame game) {
  std::string name = "appmanifest_";
  name += game_facts(game).steam_app_id;
  name += ".acf";
  return library.join("steamapps").join(name);
}

}  // namespace

SteamGame steam_game_not_found(SupportedGame game) {
  const GameFacts& facts = game_facts(game);
  SteamGame record;
  record.id = facts.id;
  record.name = facts.name;
  record.app_id = facts.steam_app_id;
  record.executable_name = facts.executable;
  record.rovendal_game_id = facts.tracker_game_id;
  return record;
}

std::vector<platform::WinPath> steam_libraries(platform::FileSystem& files,
                                               const platform::WinPath& steam_folder) {
  // The Steam folder goes first without an existence check. Its key seeds `seen`, so a vdf entry
  // naming it again is dropped.
  std::vector<platform::WinPath> libraries{steam_folder};
  std::set<std::string> seen{normalize_path_key(steam_folder.text())};

  Result<TextTail> vdf =
      read_text_tail(files, steam_folder.join("steamapps").join("libraryfolders.vdf"),
                     steam_files::kSteamTextLimit);
  // A missing or unreadable vdf is not an error; the Steam folder alone is returned.
  if (!vdf.ok())
    return libraries;

  for (std::string& text : steam_files::library_paths_in_vdf(vdf->text)) {
    platform::WinPath library(std::move(text));
    // Folders that do not exist are skipped before the duplicate check, so they never claim a key.
    if (!is_directory(files, library))
      continue;
    // insert reports false for a key already present. Two spellings that normalise alike therefore
    // keep only the first.
    if (!seen.insert(normalize_path_key(library.text())).second)
      continue;
    libraries.push_back(std::move(library));
  }
  return libraries;
}

SteamGame detect_steam_game(platform::FileSystem& files, SupportedGame game,
                            const std::vector<platform::WinPath>& libraries) {
  for (const platform::WinPath& library : libraries) {
    const platform::WinPath manifest_path = app_manifest_path(library, game);
    Result<TextTail> manifest = read_text_tail(files, manifest_path, steam_files::kSteamTextLimit);
    // A library without a readable manifest passes the search on to the next library.
    if (!manifest.ok())
      continue;
    std::optional<std::string> install_dir =
        steam_files::first_capture(manifest->text, steam_files::install_dir_pattern());
    // A manifest naming no install folder does not decide either.
    if (!install_dir)
      continue;

    const platform::WinPath install_path =
        library.join("steamapps").join("common").join(*install_dir);
    const platform::WinPath executable_path = game_executable_path(game, install_path);
    // Starting from the not-found record keeps the fixed texts identical in both outcomes.
    SteamGame record = steam_game_not_found(game);
    // This may be false while detected_by is still "steam": a missing folder does not send the
    // search on.
    record.installed = is_directory(files, install_path);
    record.library_path = path_text(library);
    record.install_path = path_text(install_path);
    record.executable_path = path_text(executable_path);
    record.executable_found = is_regular_file(files, executable_path);
    record.manifest_path = path_text(manifest_path);
    // build_id and state_flags stay empty when the manifest lacks them.
    record.build_id = steam_files::first_capture(manifest->text, steam_files::build_id_pattern());
    record.state_flags =
        steam_files::first_capture(manifest->text, steam_files::state_flags_pattern());
    record.detected_by = "steam";
    return record;
  }
  // This is also reached when the library list is empty.
  return steam_game_not_found(game);
}

}  // namespace rovendal::tracker
