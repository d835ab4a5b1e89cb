/*
 * Checks that failed or refused upgrades from release A to release B leave A exactly as installed,
 * and that bad downloads leave nothing behind. Faults are timed by swapping the machine's file
 * system for a WatchingFileSystem, whose on_create hook fires as files are created, or by the
 * install's progress callback. This lets a game start or a staged-file edit land at a chosen
 * moment of the change. Each override is cleared right after the install and before the checks
 * read the world. Parameterized suites cover late edits to a staged file and malformed download
 * bodies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "install_world.h"
#include "platform/emulated_paths.h"
#include "platform/host_reparse_points.h"
#include "tracker/install_commands.h"
#include "tracker/rollback/rollback_snapshot.h"
#include "watching_file_system.h"

namespace rovendal::tracker {
namespace {

using testing::InstallWorld;
using testing::kEts2Plugins;
using testing::release_a;
using testing::release_b;
using testing::WatchingFileSystem;

// Only the first game's plugin folder is compared, matching the default game folder of
// world.install.
const std::vector<std::string> kEts2Only = {std::string(kEts2Plugins)};

// A installed; each case tries to replace it by B and must leave A exactly as it was.
class InstallSafetyTest : public ::testing::Test {
 protected:
  // Every case starts from A installed; if that install fails, gtest skips the test body.
  void SetUp() override { ASSERT_TRUE(world.install(release_a()).ok()); }

  // Compares the files and the metadata with release A's, and requires leftovers() to be empty.
  void expect_a_untouched() {
    EXPECT_EQ(world.installed_files(kEts2Only), world.expected_files(release_a(), kEts2Only));
    EXPECT_EQ(world.installed_metadata_json(),
              to_json(InstalledMetadata{"1.0.0", "production", "a1"}).dump());
    EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
  }

  InstallWorld world;
};

// The game starts at the first progress event, after the downloads have begun; the error text must
// match exactly, with no log suffix.
TEST_F(InstallSafetyTest, GameStartedDuringTheDownloadsStopsTheChange) {
  std::unique_ptr<testing::RunningGame> game;
  auto installed = world.install(release_b(), std::string(testing::kEts2Folder), std::nullopt,
                                 [&](const InstallProgress&) -> Result<void> {
                                   if (!game)
                                     game = std::make_unique<testing::RunningGame>(world.machine);
                                   return success();
                                 });
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().text(), "Installation stopped while running: Euro Truck Simulator 2");
  expect_a_untouched();
}

// The game starts as rollback.json is created, that is, while the snapshot is being written; the
// process is the other game's, which stops the change as well.
TEST_F(InstallSafetyTest, GameStartedWhileTheSnapshotIsTakenStopsTheChange) {
  WatchingFileSystem watching(world.real_files());
  std::unique_ptr<testing::RunningGame> game;
  watching.on_create = [&](const platform::WinPath& path) {
    if (!game && path.file_name() == "rollback.json")
      game = std::make_unique<testing::RunningGame>(world.machine, "amtrucks.exe");
  };
  world.machine.files_override = &watching;
  auto installed = world.install(release_b());
  world.machine.files_override = nullptr;
  // Proves the hook fired, so the refusal comes from the game and not from an earlier step.
  ASSERT_TRUE(game);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().text(),
            "Installation stopped while running: American Truck Simulator");
  expect_a_untouched();
}

// A staged file changed after its download was verified, at a later moment of the change: the
// bytes copied beside each destination are the ones checked, so the change is refused whenever
// the file changes before it is copied.
struct LateChange {
  const char* name;
  // The change happens when a file whose name starts with this is created for writing; when
  // empty, while the last file of the release downloads.
  std::string_view moment;
  // Added to the staged file's length; 0 keeps the length and changes only the content.
  std::size_t bytes_added;  // to the staged file's length
  std::string_view error_prefix;
};

// Gives gtest a readable parameter name in failure messages.
void PrintTo(const LateChange& change, std::ostream* out) {
  *out << change.name;
}

class StagedFileChangeTest : public InstallSafetyTest,
                             public ::testing::WithParamInterface<LateChange> {};

TEST_P(StagedFileChangeTest, IsNeverInstalled) {
  const LateChange& change = GetParam();
  // The download batch folder is named by the current process id and its files carry an index
  // prefix, so 000- is the first staged file, Rovendal.dll.
  const std::string staged = std::string(testing::kStateFolder) + "\\downloads\\batch-" +
                             std::to_string(world.machine.processes().current_process_id()) +
                             "\\000-Rovendal.dll";
  bool changed = false;
  // Overwrites the staged file with 'X' bytes of its own length plus bytes_added; with 0 added,
  // only a content check can catch the change.
  auto change_staged_file = [&] {
    changed = true;
    const std::string original = *world.read(staged);
    world.write_state_noise(staged, std::string(original.size() + change.bytes_added, 'X'));
  };
  WatchingFileSystem watching(world.real_files());
  // Fires at most once, at the first created file whose name starts with the moment's prefix; the
  // empty moment is left to the progress callback.
  watching.on_create = [&](const platform::WinPath& path) {
    if (!changed && !change.moment.empty() &&
        path.file_name().value_or("").starts_with(change.moment))
      change_staged_file();
  };
  world.machine.files_override = &watching;
  auto installed = world.install(
      release_b(), std::string(testing::kEts2Folder), std::nullopt,
      [&](const InstallProgress& progress) -> Result<void> {
        // For the empty moment, the edit happens at the progress event of the last file, while
        // that file downloads.
        if (!changed && change.moment.empty() && progress.file_index == progress.file_count)
          change_staged_file();
        return success();
      });
  world.machine.files_override = nullptr;
  // Guards against a vacuous pass when no matching file is ever created.
  ASSERT_TRUE(changed) << "the moment never came";
  ASSERT_FALSE(installed.ok());
  EXPECT_TRUE(installed.error().text().starts_with(change.error_prefix))
      << installed.error().text();
  // Every error names the staged file itself.
  EXPECT_TRUE(installed.error().text().ends_with("\\000-Rovendal.dll")) << installed.error().text();
  expect_a_untouched();
}

// Same-length edits are caught by the verification check; the longer file is caught by the size
// check instead, whose message differs.
INSTANTIATE_TEST_SUITE_P(
    Moments, StagedFileChangeTest,
    ::testing::Values(LateChange{"other_bytes_during_the_downloads", "", 0,
                                 "Staged file changed after it was verified: "},
                      LateChange{"other_bytes_when_the_change_is_recorded", "pending-change.json",
                                 0, "Staged file changed after it was verified: "},
                      LateChange{"other_bytes_right_before_the_copy",
                                 "Rovendal.dll.rovendal-stage-", 0,
                                 "Staged file changed after it was verified: "},
                      LateChange{"longer_right_before_the_copy", "Rovendal.dll.rovendal-stage-", 5,
                                 "File size mismatch: "}),
    [](const ::testing::TestParamInfo<LateChange>& info) { return std::string(info.param.name); });

// A dangling link at B's new file cannot be read by the snapshot, so the change must fail rather
// than treat the name as free.
TEST_F(InstallSafetyTest, UnreadableDestinationIsNeverTakenForAbsent) {
  // B's own file exists as a link whose target is gone: the snapshot cannot tell what is there.
  const platform::WinPath link = testing::win("C:\\Rovendal\\bin\\extra-b.dat");
  ASSERT_TRUE(world.real_files()
                  .create_link(testing::win("C:\\Rovendal\\missing-target"), link, false)
                  .ok());
  auto installed = world.install(release_b());
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().text(),
            "Rollback destination cannot be read: C:\\Rovendal\\bin\\extra-b.dat");
  // The link itself is left where it was.
  EXPECT_TRUE(world.real_files().metadata(link, false).ok());
  expect_a_untouched();
}

TEST_F(InstallSafetyTest, AnythingButAPlainFileAtADestinationFailsTheSnapshot) {
  // Another user plants an entry at a name the change would back up: whatever it leads to must
  // not be copied into the snapshot (a rollback would later publish it as a plain file).
  const std::string kSecret = "C:\\Windows\\secret.txt";
  const std::string kPlanted = "C:\\Rovendal\\bin\\extra-b.dat";
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const std::vector<Case> cases = {
      {"link to a file",
       [&] {
         ASSERT_TRUE(world.real_files()
                         .create_link(testing::win(kSecret), testing::win(kPlanted), false)
                         .ok());
       }},
      {"junction to a folder",
       [&] {
         ASSERT_TRUE(world.real_files()
                         .create_link(testing::win("C:\\Windows"), testing::win(kPlanted), true)
                         .ok());
       }},
      {"placeholder",
       [&] {
         world.write_state_noise(kPlanted, "secret of the machine");
         auto host = platform::EmulatedPaths(world.root()).to_host(testing::win(kPlanted));
         ASSERT_TRUE(host.ok());
         ASSERT_TRUE(
             platform::plant_reparse_tag(*host, platform::kReparseTagCloudPlaceholder).ok());
       }},
  };
  // Each case starts fresh: the secret is rewritten, the entry is planted, and the override
  // records every created path.
  for (const Case& c : cases) {
    world.write_state_noise(kSecret, "secret of the machine");
    c.plant();
    std::vector<std::string> created;
    WatchingFileSystem watching(world.real_files());
    watching.on_create = [&](const platform::WinPath& path) { created.push_back(path.text()); };
    world.machine.files_override = &watching;
    auto installed = world.install(release_b());
    world.machine.files_override = nullptr;
    ASSERT_FALSE(installed.ok()) << c.what;
    EXPECT_EQ(installed.error().text(),
              "Rollback destination cannot be read: C:\\Rovendal\\bin\\extra-b.dat")
        << c.what;
    // The planted entry is still there as it was, its target unchanged and never copied: the
    // copy of the entry sorted before it was written, its own never.
    auto planted = world.real_files().metadata(testing::win(kPlanted), false);
    ASSERT_TRUE(planted.ok()) << c.what;
    EXPECT_TRUE(planted->is_reparse_point) << c.what;
    EXPECT_EQ(world.read(kSecret), "secret of the machine") << c.what;
    EXPECT_TRUE(std::any_of(created.begin(), created.end(), [](const std::string& p) {
      return p.ends_with("\\file-0000.bin");
    })) << c.what;
    EXPECT_FALSE(std::any_of(created.begin(), created.end(), [](const std::string& p) {
      return p.ends_with("\\file-0001.bin");
    })) << c.what;
    EXPECT_FALSE(world.exists(std::string(testing::kStateFolder) + "\\rollback")) << c.what;
    // A is as it was, apart from the planted name.
    std::map<std::string, std::optional<std::string>> expected =
        world.expected_files(release_a(), kEts2Only);
    std::map<std::string, std::optional<std::string>> found = world.installed_files(kEts2Only);
    // The planted name is expected to differ from A's layout, so it is dropped from both maps
    // before they are compared.
    expected.erase(kPlanted);
    found.erase(kPlanted);
    EXPECT_EQ(found, expected) << c.what;
    EXPECT_EQ(world.installed_metadata_json(),
              to_json(InstalledMetadata{"1.0.0", "production", "a1"}).dump())
        << c.what;
    EXPECT_EQ(world.leftovers(), std::vector<std::string>{}) << c.what;
    // Removes the plant so that the next case starts clean; a junction is a directory entry and
    // needs remove_directory.
    auto removed = world.real_files().metadata(testing::win(kPlanted), false)->type ==
                           platform::EntryType::directory
                       ? world.real_files().remove_directory(testing::win(kPlanted))
                       : world.real_files().remove_file(testing::win(kPlanted));
    ASSERT_TRUE(removed.ok()) << c.what << ": " << removed.error().text();
  }
}

// A hand-edited installed file no longer has its expected checksum, so the snapshot refuses it and
// the edit stays as it is.
TEST_F(InstallSafetyTest, InstalledFileThatDriftedFailsTheSnapshot) {
  world.write_state_noise("C:\\Rovendal\\bin\\tracker.exe", "edited by hand");
  auto installed = world.install(release_b());
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().text(),
            "Installed file cannot be safely snapshotted because its checksum is unexpected: "
            "C:\\Rovendal\\bin\\tracker.exe");
  EXPECT_EQ(world.read("C:\\Rovendal\\bin\\tracker.exe"), "edited by hand");
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
}

// Plants the debris of a run with process id 999999: a partial download batch, a partial rollback
// stage and the snapshot moved aside. The rollback must clear these and still restore A, which it
// can only do from the moved-aside snapshot.
TEST_F(InstallSafetyTest, LeftoversOfDeadRunsAreCleanedUnderTheLock) {
  ASSERT_TRUE(world.install(release_b()).ok());
  const std::string state(testing::kStateFolder);
  world.write_state_noise(state + "\\downloads\\batch-999999\\000-Rovendal.dll", "partial");
  world.write_state_noise(state + "\\.rollback-stage-999999\\file-0000.bin", "partial");
  // A run that died between moving the snapshot aside and putting its new one in place.
  ASSERT_TRUE(world.real_files()
                  .rename(testing::win(state + "\\rollback"),
                          testing::win(state + "\\.rollback-previous-999999"))
                  .ok());
  auto rolled_back = rollback_command(world.machine, world.config, nullptr);
  ASSERT_TRUE(rolled_back.ok()) << rolled_back.error().text();
  expect_a_untouched();
}

struct DownloadFault {
  const char* name;
  std::string body;
  // How the scripted response frames the body, by content length or chunked.
  release_service::ScriptedResponse::Framing framing;
  std::string message;
};

void PrintTo(const DownloadFault& fault, std::ostream* out) {
  *out << fault.name;
}

class DownloadFaultTest : public ::testing::TestWithParam<DownloadFault> {};

// A fresh world with no earlier install; only the first response for tracker.exe gets the faulty
// body and framing.
TEST_P(DownloadFaultTest, IsRefusedAndLogged) {
  InstallWorld world;
  const DownloadFault& fault = GetParam();
  std::vector<release_service::Route> routes = testing::release_routes({release_a()});
  for (release_service::Route& route : routes) {
    if (route.path != "/a1/windows/tracker.exe")
      continue;
    route.responses.front().body = fault.body;
    route.responses.front().framing = fault.framing;
  }
  world.service().set_routes(routes);
  auto installed = install_command(world.machine, world.config, nullptr, {},
                                   {"1.0.0", "production", "a1", std::nullopt, std::nullopt});
  ASSERT_FALSE(installed.ok());
  EXPECT_TRUE(installed.error().text().starts_with(fault.message + " (logged to "))
      << installed.error().text();
  // A failed first install places nothing and leaves nothing behind.
  EXPECT_FALSE(world.exists("C:\\Rovendal\\bin\\Rovendal.dll"));
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
}

using Framing = release_service::ScriptedResponse::Framing;

// Release A's tracker.exe declares 9 bytes: the 10-byte "tracker A!" is too large with either
// framing, the 8-byte "tracker " is a size mismatch, and 9 bytes of other content fail the
// checksum.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DownloadFaultTest,
    ::testing::Values(DownloadFault{"longer", "tracker A!", Framing::content_length,
                                    "Downloaded file is larger than declared size for tracker.exe"},
                      DownloadFault{"longer_chunked", "tracker A!", Framing::chunked,
                                    "Downloaded file is larger than declared size for tracker.exe"},
                      DownloadFault{
                          "shorter", "tracker ", Framing::content_length,
                          "Downloaded size mismatch for tracker.exe: expected 9, received 8"},
                      DownloadFault{"other_bytes", "tracker B", Framing::content_length,
                                    "Checksum mismatch for tracker.exe"}),
    [](const ::testing::TestParamInfo<DownloadFault>& info) { return info.param.name; });

}  // namespace
}  // namespace rovendal::tracker
