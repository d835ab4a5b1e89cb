/*
 * Checks that install and uninstall refuse to go through a game folder that was replaced by a
 * junction into a protected folder after it was checked. Each case installs release B either fresh
 * or over A, with a WatchingFileSystem whose create or list hook, or the progress callback,
 * performs the swap at a chosen moment. Afterwards kVictim's tree must be unchanged, and either B
 * sits where the case expects or the install failed with the changed-folder message and the
 * earlier files and metadata remain.
 */
#include <gtest/gtest.h>

#include <functional>

#include "files/path_rules.h"
#include "install_world.h"
#include "tracker/install_commands.h"
#include "watching_file_system.h"

namespace rovendal::tracker {
namespace {

using testing::InstallWorld;
using testing::kEts2Folder;
using testing::kEts2Plugins;
using testing::release_a;
using testing::release_b;
using testing::WatchingFileSystem;
using testing::win;

constexpr std::string_view kVictim = "C:\\Windows\\System32";
constexpr std::string_view kVictimFile = "C:\\Windows\\System32\\kernel32.dll";
constexpr std::string_view kMovedPlugins = "D:\\Games\\Euro Truck Simulator 2\\bin\\win_x64.moved";
constexpr std::string_view kChangedError =
    "Game folder changed since it was checked: D:\\Games\\Euro Truck Simulator 2\\bin\\win_x64";

// What a release puts into the game folders.
std::string game_file_bytes(const testing::TestRelease& release) {
  for (const testing::ReleaseFile& file : release.files) {
    if (file.name == "rovendal_input.dll")
      return file.bytes;
  }
  return {};
}

// Every name below `folder` with its bytes ("<folder>" for folders), links not followed.
void collect_tree(platform::FileSystem& files, const platform::WinPath& folder,
                  const std::string& prefix, std::map<std::string, std::string>& found) {
  // A folder that cannot be listed adds nothing, and entries whose metadata fails are skipped, so
  // the snapshot holds only what could be read.
  auto names = files.list_directory(folder);
  if (!names.ok())
    return;
  for (const std::string& name : *names) {
    const platform::WinPath path = folder.join(name);
    auto metadata = files.metadata(path, false);
    if (!metadata.ok())
      continue;
    // Reparse points are recorded as entries and not descended into, so a junction appears as
    // itself and not as the contents it leads to.
    if (metadata->type == platform::EntryType::directory && !metadata->is_reparse_point) {
      found[prefix + name] = "<folder>";
      collect_tree(files, path, prefix + name + "\\", found);
    } else {
      found[prefix + name] = "<entry>";
    }
  }
}

std::map<std::string, std::string> tree(InstallWorld& world, std::string_view folder) {
  std::map<std::string, std::string> found;
  collect_tree(world.real_files(), win(folder), "", found);
  // Entry contents are filled in afterwards through the world's reader; an entry that cannot be
  // read is marked "<unreadable>" so it still takes part in the comparison.
  for (auto& [name, content] : found) {
    if (content == "<entry>")
      content = world.read(std::string(folder) + "\\" + name).value_or("<unreadable>");
  }
  return found;
}

void move(InstallWorld& world, std::string_view from, std::string_view to) {
  ASSERT_TRUE(world.real_files().rename(win(from), win(to)).ok()) << from;
}

void junction(InstallWorld& world, std::string_view target, std::string_view link) {
  ASSERT_TRUE(world.real_files().create_link(win(target), win(link), true).ok()) << link;
}

// A folder on the way to the ETS2 plugin folder changes after it was checked.
struct FolderChange {
  const char* name;
  bool over_a;                                // B replaces A; otherwise B is the first install
  std::function<void(InstallWorld&)> before;  // in place before anything is installed
  std::function<void(InstallWorld&)> change;  // done at `moment`
  // The change happens when a file whose name starts with this is created for writing (the change
  // record is written right before the replacement, after the snapshot); when empty, while the
  // first file of B downloads.
  std::string_view moment;
  // Where the game file that was there before is once B failed; empty when B must install, or when
  // nothing was there before.
  std::string_view kept_game_file;
  std::string_view b_game_file;  // where B's game file is once B installed; empty when refused
};

void PrintTo(const FolderChange& change, std::ostream* out) {
  *out << change.name;
}

class GameFolderChangeTest : public ::testing::TestWithParam<FolderChange> {};

TEST_P(GameFolderChangeTest, IsRefusedUnlessItWasThereBefore) {
  const FolderChange& change = GetParam();
  InstallWorld world;
  // A protected folder with what a swapped folder would lead to already inside.
  testing::write_file(world.machine, kVictimFile, "system library");
  // These folders make every swap land on a path that already exists under kVictim: the plugin
  // swap lands in kVictim, the bin swap in win_x64, and the games swap in the game layout. A write
  // that followed the junction would therefore succeed and show up in the tree.
  testing::make_folder(world.machine, std::string(kVictim) + "\\win_x64");
  testing::make_game_folder(world.machine, std::string(kVictim) + "\\Euro Truck Simulator 2",
                            SupportedGame::ets2);
  change.before(world);
  std::optional<testing::TestRelease> previous;
  // For over_a cases, A is installed first and kept as previous, the release whose files must
  // remain if B is refused.
  if (change.over_a) {
    auto installed_a = world.install(release_a());
    ASSERT_TRUE(installed_a.ok()) << installed_a.error().text();
    previous = release_a();
  }
  // These snapshots are taken after A and before the watcher goes in; a refused B must leave them
  // unchanged.
  const auto victim_before = tree(world, kVictim);
  const auto previous_metadata = world.installed_metadata_json();

  bool changed = false;
  WatchingFileSystem watching(world.real_files());
  // The changed flag makes the swap run once only, at the first created file whose name starts
  // with moment.
  watching.on_create = [&](const platform::WinPath& path) {
    if (!changed && !change.moment.empty() &&
        path.file_name().value_or("").starts_with(change.moment)) {
      changed = true;
      change.change(world);
    }
  };
  // The watcher is used for B's install only, and it is cleared right after so the checks below
  // cannot trigger the hook.
  world.machine.files_override = &watching;
  // With an empty moment the swap runs at the first progress report, while B's first file
  // downloads; the callback returns success so the install carries on.
  auto installed_b = world.install(release_b(), std::string(kEts2Folder), std::nullopt,
                                   [&](const InstallProgress&) -> Result<void> {
                                     if (!changed && change.moment.empty()) {
                                       changed = true;
                                       change.change(world);
                                     }
                                     return success();
                                   });
  world.machine.files_override = nullptr;
  // This stops a case from passing only because its swap never ran.
  ASSERT_TRUE(changed) << "the moment never came";
  EXPECT_EQ(tree(world, kVictim), victim_before);
  // Cases that name b_game_file had their junction in place before the check, so B must install:
  // its file must sit at the junction's real target, and the installed list and metadata must be
  // B's.
  if (!change.b_game_file.empty()) {
    ASSERT_TRUE(installed_b.ok()) << installed_b.error().text();
    EXPECT_EQ(world.read(change.b_game_file), game_file_bytes(release_b()));
    EXPECT_EQ(world.installed_files({}), world.expected_files(release_b(), {}));
    EXPECT_EQ(world.installed_metadata_json(),
              to_json(InstalledMetadata{"2.0.0", "production", "b1"}).dump());
    return;
  }
  // Otherwise the install must fail with exactly the changed-folder text; A's file stays in the
  // moved folder, and the installed list and metadata stay as before (previous is empty for a
  // first install).
  ASSERT_FALSE(installed_b.ok());
  EXPECT_EQ(installed_b.error().text(), kChangedError);
  if (!change.kept_game_file.empty()) {
    EXPECT_EQ(world.read(change.kept_game_file), game_file_bytes(release_a()));
  }
  EXPECT_EQ(world.installed_files({}), world.expected_files(previous, {}));
  EXPECT_EQ(world.installed_metadata_json(), previous_metadata);
}

void nothing(InstallWorld&) {}

// Each swap moves a real folder on the way to the plugin folder aside and puts a junction to
// kVictim under its old name, so the checked path now leads into kVictim.
void swap_plugin_folder(InstallWorld& world) {
  move(world, kEts2Plugins, kMovedPlugins);
  junction(world, kVictim, kEts2Plugins);
}

void swap_bin_folder(InstallWorld& world) {
  move(world, "D:\\Games\\Euro Truck Simulator 2\\bin",
       "D:\\Games\\Euro Truck Simulator 2\\bin.moved");
  junction(world, kVictim, "D:\\Games\\Euro Truck Simulator 2\\bin");
}

void swap_games_folder(InstallWorld& world) {
  move(world, "D:\\Games", "D:\\Games.moved");
  junction(world, kVictim, "D:\\Games");
}

constexpr std::string_view kRecord = "pending-change.json";
constexpr std::string_view kMovedFile =
    "D:\\Games\\Euro Truck Simulator 2\\bin\\win_x64.moved\\rovendal_input.dll";
constexpr std::string_view kMovedBinFile =
    "D:\\Games\\Euro Truck Simulator 2\\bin.moved\\win_x64\\rovendal_input.dll";
constexpr std::string_view kMovedGamesFile =
    "D:\\Games.moved\\Euro Truck Simulator 2\\bin\\win_x64\\rovendal_input.dll";

// The two junction-made-before cases do nothing at their moment, but the moment must still come
// and B must land in the junction's target. Because the last case uses kRecord, a first install
// must also create the change record.
INSTANTIATE_TEST_SUITE_P(
    Changes, GameFolderChangeTest,
    ::testing::Values(
        FolderChange{"plugin_folder_swapped_during_the_downloads", false, nothing,
                     swap_plugin_folder, "", "", ""},
        FolderChange{"plugin_folder_swapped_before_the_replacement", true, nothing,
                     swap_plugin_folder, kRecord, kMovedFile, ""},
        FolderChange{"bin_folder_swapped_during_the_downloads", false, nothing, swap_bin_folder, "",
                     "", ""},
        FolderChange{"bin_folder_swapped_before_the_replacement", true, nothing, swap_bin_folder,
                     kRecord, kMovedBinFile, ""},
        FolderChange{"parent_of_the_game_folder_swapped_during_the_downloads", true, nothing,
                     swap_games_folder, "", kMovedGamesFile, ""},
        FolderChange{"parent_of_the_game_folder_swapped_before_the_replacement", true, nothing,
                     swap_games_folder, kRecord, kMovedGamesFile, ""},
        FolderChange{"game_folder_reached_through_a_junction_made_before", true,
                     [](InstallWorld& w) {
                       move(w, "D:\\Games", "D:\\SteamLibrary");
                       junction(w, "D:\\SteamLibrary", "D:\\Games");
                     },
                     nothing, "", "",
                     "D:\\SteamLibrary\\Euro Truck Simulator 2\\bin\\win_x64\\rovendal_input.dll"},
        FolderChange{"game_folder_reached_through_a_junction_made_before_a_first_install", false,
                     [](InstallWorld& w) {
                       move(w, "D:\\Games", "D:\\SteamLibrary");
                       junction(w, "D:\\SteamLibrary", "D:\\Games");
                     },
                     nothing, kRecord, "",
                     "D:\\SteamLibrary\\Euro Truck Simulator 2\\bin\\win_x64\\rovendal_input.dll"}),
    [](const ::testing::TestParamInfo<FolderChange>& info) {
      return std::string(info.param.name);
    });

// Runs the same swap during uninstall. The hook fires the first time the plugin folder is listed,
// before any deletion. A file named like the installed one sits in kVictim, so a deletion that
// followed the junction would change kVictim's tree.
TEST(GameFolderChangeUninstallTest, PluginFolderSwappedBeforeTheDeletionsIsRefused) {
  InstallWorld world;
  ASSERT_TRUE(world.install(release_a()).ok());
  // The library the uninstall would delete, under the name it deletes.
  testing::write_file(world.machine, std::string(kVictim) + "\\rovendal_input.dll", "system");
  const auto victim_before = tree(world, kVictim);

  WatchingFileSystem listing(world.real_files());
  bool changed = false;
  listing.on_list = [&](const platform::WinPath& folder) {
    // The listed path goes through display_path, and both sides go through path_compare_key, so
    // the match is made on those keys and not on the raw text.
    if (changed || path_compare_key(display_path(folder.text())) != path_compare_key(kEts2Plugins))
      return;
    changed = true;
    move(world, kEts2Plugins, kMovedPlugins);
    junction(world, kVictim, kEts2Plugins);
  };
  world.machine.files_override = &listing;
  auto removed = uninstall_command(world.machine, world.config, std::nullopt, std::nullopt);
  world.machine.files_override = nullptr;
  ASSERT_TRUE(changed) << "the plugin folder was never listed";
  ASSERT_FALSE(removed.ok());
  // The uninstall error has the changed-folder text followed by where it was logged, so only that
  // prefix is checked.
  EXPECT_TRUE(removed.error().text().starts_with(std::string(kChangedError) + " (logged to "))
      << removed.error().text();
  EXPECT_EQ(tree(world, kVictim), victim_before);
  // A's file must still be in the moved plugin folder, so nothing was deleted on either side of
  // the swap.
  EXPECT_EQ(world.read(std::string(kMovedPlugins) + "\\rovendal_input.dll"),
            game_file_bytes(release_a()));
}

}  // namespace
}  // namespace rovendal::tracker
