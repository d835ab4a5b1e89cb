// The background update in process, against the loopback release service, on an emulated machine
// where the tracker was installed as the page installs it.

#include <gtest/gtest.h>

#include <memory>

#include "background_world.h"
#include "base/semver.h"
#include "files/hooked_file_system.h"
#include "files/operation_lock.h"
#include "platform/fault_injecting_file_system.h"
#include "tracker/user_rollback.h"
#include "tracker/watching_file_system.h"

namespace rovendal::update {
namespace {

using platform::Hive;
using testing::BackgroundWorld;
using testing::kAtsPlugins;
using testing::kEts2Plugins;
using testing::release_a;
using testing::release_features;
using testing::release_major;
using testing::release_patch;
using testing::release_patch_rebuild;
using tracker::RollbackInfo;
using tracker::testing::RunningGame;

// The fixed text that follows the bracketed part of each error-log line written by a background
// run; tests look for it with find, or cut the line at the first ']', so whatever comes before
// that bracket is never compared.
constexpr std::string_view kLogPrefix = "] background Rovendal update: ";

// A linear scan over every recorded toast that is true only when one toast matches both title and
// message exactly; how many toasts were shown is checked separately through toasts.size().
bool toasted(const BackgroundWorld& world, std::string_view title, std::string_view message) {
  for (const services::ToastTexts& toast : world.machine.toasts) {
    if (toast.title == title && toast.message == message)
      return true;
  }
  return false;
}

// A: installed by the page. Then the background update brought the patch P, which left the
// snapshot "back to A" that the user may still want.
class BackgroundUpdateTest : public ::testing::Test {
 protected:
  // Leaves the world with P installed over A and C served as the latest release, so the test's
  // next run would update P to C. Toasts are cleared so later counts start at zero, and
  // earlier_snapshot keeps the bytes of rollback.json so that later checks can require the user's
  // snapshot to be byte for byte unchanged.
  void install_a_then_patch() {
    world.install(release_a());
    world.serve_latest(release_patch());
    const Result<void> patched = world.run();
    ASSERT_TRUE(patched.ok()) << patched.error().full_text();
    ASSERT_EQ(world.installed(), BackgroundWorld::metadata_of(release_patch()));
    // After the first update the rollback information names A (1.0.0) and P (1.0.1), both on
    // production.
    ASSERT_EQ(world.rollback_info(), (RollbackInfo{"1.0.0", "production", "1.0.1", "production"}));
    earlier_snapshot = world.rollback_json();
    ASSERT_TRUE(earlier_snapshot);
    world.machine.toasts.clear();
    // Takes effect for the next run only; the run above already saw P.
    world.serve_latest(release_features());
  }

  // P is still whole and installed, the user's snapshot is untouched, nothing is left behind.
  void expect_patch_untouched(std::string_view context) {
    // Every expectation below carries the given context, since this is called from loops over
    // cases and fault numbers.
    SCOPED_TRACE(context);
    EXPECT_EQ(world.files_now(), world.files_of(release_patch()));
    EXPECT_EQ(world.installed(), BackgroundWorld::metadata_of(release_patch()));
    EXPECT_EQ(world.rollback_json(), earlier_snapshot);
    // No staging leftovers and no update lock file: a failed or postponed run must clean up and
    // release its lock just as a successful one does.
    EXPECT_EQ(world.world.leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(world.world.exists(kUpdateLockPath));
  }

  BackgroundWorld world;
  // Empty until install_a_then_patch() stores the snapshot taken when P was installed.
  std::optional<std::string> earlier_snapshot;
};

TEST_F(BackgroundUpdateTest, InstallsTheNewestReleaseOfTheInstalledBranch) {
  world.install(release_a());
  // The plugin value the page registered for the game; it must exist before the run and afterwards
  // point at the DLL path of the new release.
  const std::string plugins_key = "SOFTWARE\\SCS Software\\Euro Truck Simulator 2\\Plugins";
  ASSERT_TRUE(
      tracker::testing::get_text(world.machine, Hive::local_machine, plugins_key, "Rovendal"));

  // run_task() returns nothing, so its outcome is judged only through the error log, the files,
  // the toasts and the registry.
  world.run_task();

  EXPECT_EQ(world.error_log(), "");
  EXPECT_EQ(world.files_now(), world.files_of(release_features()));
  EXPECT_EQ(world.installed(), BackgroundWorld::metadata_of(release_features()));
  // The snapshot now leads from 1.1.0 back to 1.0.0.
  EXPECT_EQ(world.rollback_info(), (RollbackInfo{"1.0.0", "production", "1.1.0", "production"}));
  // 1.0.0 to 1.1.0 raises the minor number, so the toast is the "New Features" one; a same-version
  // rebuild gets the plain "Rovendal Updated" title instead.
  EXPECT_TRUE(toasted(world, "Rovendal Updated \u2014 New Features",
                      "Rovendal has been updated to v1.1.0"));
  EXPECT_EQ(world.machine.toasts.size(), 1u);
  EXPECT_EQ(world.world.leftovers(), std::vector<std::string>{});
  EXPECT_FALSE(world.world.exists(kUpdateLockPath));
  EXPECT_EQ(tracker::testing::get_text(world.machine, Hive::local_machine, plugins_key, "Rovendal"),
            "C:\\Rovendal\\bin\\Rovendal.dll");

  // Up to date now: the next run changes nothing and says nothing.
  const std::size_t downloads = world.download_requests();
  world.run_task();
  EXPECT_EQ(world.download_requests(), downloads);
  EXPECT_EQ(world.machine.toasts.size(), 1u);
  EXPECT_EQ(world.error_log(), "");
}

// A game that Steam knows but the user never chose gets the game's files as well; its plugin is
// registered only where the game's "Plugins" key already exists.
TEST_F(BackgroundUpdateTest, DetectedGamesJoinTheSavedOnesWithoutNewPluginKeys) {
  world.install(release_a());
  // Registers a Steam uninstall entry whose install location is the American Truck Simulator
  // folder; this is how that game becomes known without the user ever choosing it.
  tracker::testing::set_text(
      world.machine, Hive::local_machine,
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 270880",
      "InstallLocation", tracker::testing::kAtsFolder);

  ASSERT_TRUE(world.run().ok());

  // The layouts now span both games' plugin folders, so the files of C must appear in both.
  const std::vector<std::string> both = {std::string(kEts2Plugins), std::string(kAtsPlugins)};
  EXPECT_EQ(world.files_now(both), world.files_of(release_features(), both));
  // The saved locations file must now name the detected game; an unreadable file reads as empty
  // and fails the check.
  const std::string saved =
      world.world.read(std::string(tracker::testing::kStateFolder) + "\\installed-locations.json")
          .value_or("");
  EXPECT_NE(saved.find("American Truck Simulator"), std::string::npos) << saved;
  // value_or(true) makes a failed registry query fail the test instead of passing as "no key".
  EXPECT_FALSE(world.machine.registry()
                   .key_exists(Hive::local_machine,
                               "SOFTWARE\\SCS Software\\American Truck Simulator\\Plugins",
                               platform::RegistryView::view64)
                   .value_or(true));
}

// contacts_service says whether the run should make any request at all; the cases decided from
// local settings or the registry stop before reaching the service.
struct QuietCase {
  const char* name;
  std::function<void(BackgroundWorld&)> arrange;
  bool contacts_service;
};

// Each of these ends the run without a trace: no file changed, nothing logged, no toast.
TEST(BackgroundQuietTest, StopsWithoutATrace) {
  // Writes AutoUpdate as a DWORD in the user's settings key; only the value 0 and the value 2 are
  // tried here, and both must stop the run quietly.
  const auto set_auto_update = [](BackgroundWorld& world, std::uint32_t value) {
    ASSERT_TRUE(world.machine.registry()
                    .set_value(Hive::current_user, testing::kSettingsKey, "AutoUpdate",
                               platform::RegistryValue::dword(value),
                               platform::RegistryView::view64)
                    .ok());
  };
  const QuietCase cases[] = {
      {"automatic updates off", [&](BackgroundWorld& w) { set_auto_update(w, 0); }, false},
      {"automatic updates set to 2", [&](BackgroundWorld& w) { set_auto_update(w, 2); }, false},
      {"nothing installed",
       [](BackgroundWorld& w) {
         (void)w.machine.registry().delete_key_tree(Hive::local_machine, tracker::kProductKey,
                                                    platform::RegistryView::view64);
       },
       false},
      {"branch only inactive",
       [](BackgroundWorld& w) {
         // Production is listed among the inactive branches rather than the available ones.
         w.serve(testing::branch_list_body("inactive", "1.1.0"),
                 testing::latest_body(release_features()));
       },
       true},
      {"branch without a latest version",
       [](BackgroundWorld& w) {
         // Production is available but its latest_version is null.
         w.serve(testing::branch_list_body("available", std::nullopt),
                 testing::latest_body(release_features()));
       },
       true},
      {"latest is the installed release", [](BackgroundWorld& w) { w.serve_latest(release_a()); },
       true},
      {"latest is older",
       [](BackgroundWorld& w) {
         testing::TestRelease older = release_a();
         // The latest version is older than the installed 1.0.0, so the run must not downgrade.
         older.version = "0.9.0";
         w.serve(testing::branch_list_body(), testing::latest_body(older));
       },
       true},
      {"latest has no build id and the same version",
       [](BackgroundWorld& w) {
         // A build id of only spaces, with the installed version, must count as no build id, so
         // nothing is newer.
         w.serve(testing::branch_list_body(),
                 R"({"version":"1.0.0","branch":"production","build_id":"  "})");
       },
       true},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each case, so registry changes and recorded requests from one case cannot
    // leak into the next.
    BackgroundWorld world;
    world.install(release_a());
    c.arrange(world);
    // Requests made while installing are counted first, so only the requests made by the run are
    // compared with contacts_service.
    const std::size_t requests_before = world.world.service().requests().size();

    world.run_task();

    EXPECT_EQ(world.error_log(), "");
    EXPECT_EQ(world.machine.toasts.size(), 0u);
    EXPECT_EQ(world.files_now(), world.files_of(release_a()));
    // Nothing of C may be downloaded, not even its manifest.
    EXPECT_EQ(world.download_requests("c1"), 0u);
    EXPECT_EQ(world.world.service().requests().size() > requests_before, c.contacts_service);
    EXPECT_EQ(world.world.leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(world.world.exists(kUpdateLockPath));
  }
}

TEST_F(BackgroundUpdateTest, ALockHeldByALiveProcessStopsQuietly) {
  world.install(release_a());
  {
    // The lock is held for the whole block; the run must give up before it even asks the service
    // for the latest version.
    auto held =
        acquire_operation_lock(world.machine, platform::WinPath(std::string(kUpdateLockPath)));
    ASSERT_TRUE(held.ok());
    world.run_task();
    EXPECT_EQ(world.error_log(), "");
    EXPECT_EQ(world.files_now(), world.files_of(release_a()));
    EXPECT_EQ(world.world.service().request_count("/tracker/latest-version"), 0u);
  }
  // A lock file left by a process that is gone does not stop the update.
  world.world.write_state_noise(kUpdateLockPath, "999999999\n");
  world.run_task();
  EXPECT_EQ(world.error_log(), "");
  EXPECT_EQ(world.files_now(), world.files_of(release_features()));
}

TEST_F(BackgroundUpdateTest, PostponesWhileAGameRuns) {
  install_a_then_patch();
  {
    // The game runs only inside this block; the next run starts once it has ended.
    RunningGame game(world.world.machine);
    world.run_task();
  }
  // The line is compared from its first ']' on, and an exact comparison also proves the log holds
  // only this one line.
  EXPECT_EQ(world.error_log().substr(world.error_log().find(']')),
            std::string(kLogPrefix) + "Update postponed while running: Euro Truck Simulator 2\n");
  // Postponement is decided before the download of the plugin library.
  EXPECT_EQ(world.world.service().request_count("/c1/windows/Rovendal.dll"), 0u);
  EXPECT_TRUE(world.machine.toasts.empty());
  expect_patch_untouched("postponed");

  // Several programs are named together; nothing retries until the next run, which updates.
  {
    RunningGame ets2(world.world.machine);
    RunningGame ats(world.world.machine, "amtrucks.exe");
    // The names are reported in alphabetical order, not in the order the programs were started:
    // the Euro Truck Simulator 2 process started first, yet "American Truck Simulator" comes
    // first.
    RunningGame tracker_process(world.world.machine, "Rovendal.exe");
    const Result<void> again = world.run();
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text(),
              "Update postponed while running: American Truck Simulator, Euro Truck Simulator 2, "
              "Rovendal");
  }
  expect_patch_untouched("postponed twice more");
  // With every program gone, a plain run updates P to C.
  ASSERT_TRUE(world.run().ok());
  EXPECT_EQ(world.files_now(), world.files_of(release_features()));
}

// A game started while the update works stops it at the next check: the one after the downloads
// comes before the snapshot, the one after the snapshot before any file is replaced. Either way the
// user's earlier snapshot stays as it was.
TEST_F(BackgroundUpdateTest, AGameStartedDuringTheUpdateStopsItBeforeItChangesAnything) {
  install_a_then_patch();
  struct Case {
    const char* name;
    // A predicate over each newly created path; the first path it accepts starts the game.
    std::function<bool(const platform::WinPath&)> starts_game_at;
    // Whether a rollback staging path should have been created before the run stopped.
    bool snapshot_staged;
  };
  const Case cases[] = {
      {"during the downloads",
       [](const platform::WinPath& path) { return path.text().ends_with("\\001-tracker.exe"); },
       false},
      {"while the snapshot is taken",
       [](const platform::WinPath& path) {
         // Fires on the first rollback staging path, after the downloads have finished.
         return path.text().find(".rollback-stage-") != std::string::npos;
       },
       true},
  };
  for (const Case& c : cases) {
    // Created at most once, by the first matching creation, and alive until it is reset after the
    // run.
    std::unique_ptr<RunningGame> game;
    bool staged = false;
    tracker::testing::WatchingFileSystem watching(world.world.real_files());
    watching.on_create = [&](const platform::WinPath& path) {
      // Records whether any rollback staging path was created at any point before the run stopped.
      staged = staged || path.text().find(".rollback-stage-") != std::string::npos;
      if (!game && c.starts_game_at(path))
        game = std::make_unique<RunningGame>(world.world.machine);
    };
    // The watching file system is installed only for this run and removed at once, so the checks
    // below read the real files.
    world.world.machine.files_override = &watching;
    const Result<void> outcome = world.run();
    world.world.machine.files_override = nullptr;
    // The game ends here; otherwise the next case would be postponed at its very first check.
    game.reset();

    ASSERT_FALSE(outcome.ok()) << c.name;
    EXPECT_EQ(outcome.error().text(), "Update postponed while running: Euro Truck Simulator 2")
        << c.name;
    EXPECT_EQ(staged, c.snapshot_staged) << c.name;
    expect_patch_untouched(c.name);
  }
}

TEST_F(BackgroundUpdateTest, ANewMajorVersionIsOnlyAnnounced) {
  world.install(release_a());
  world.serve_latest(release_major());
  // The announcement is repeated on each run, so after run N exactly N toasts exist.
  for (int run = 1; run <= 2; ++run) {
    world.run_task();
    EXPECT_EQ(world.machine.toasts.size(), static_cast<std::size_t>(run));
  }
  EXPECT_TRUE(toasted(world, "Rovendal Major Update Available",
                      "Rovendal v2.0.0 is available. Open Rovendal Manager to update."));
  // No manifest or file of the major release is fetched; it is only announced.
  EXPECT_EQ(world.download_requests("b1"), 0u);
  EXPECT_EQ(world.error_log(), "");
  EXPECT_EQ(world.files_now(), world.files_of(release_a()));
  EXPECT_EQ(world.world.leftovers(), std::vector<std::string>{});
}

// Installed "v1.9.0": its major number is 1, so 2.0.0 is a new major version.
TEST_F(BackgroundUpdateTest, ALeadingVDoesNotHideTheInstalledMajorVersion) {
  world.install(release_a());
  // Removes the installed manifest, so the registry's InstalledVersion is the only place the
  // version is read from.
  world.claim_installed_version("v1.9.0");
  world.serve_latest(release_major());
  world.run_task();
  EXPECT_TRUE(toasted(world, "Rovendal Major Update Available",
                      "Rovendal v2.0.0 is available. Open Rovendal Manager to update."));
  EXPECT_EQ(world.download_requests("b1"), 0u);
  EXPECT_EQ(world.error_log(), "");
}

TEST_F(BackgroundUpdateTest, TheReleaseRolledBackFromIsSkippedUntilANewBuildAppears) {
  world.install(release_a());
  ASSERT_TRUE(world.run().ok());
  ASSERT_EQ(world.installed(), BackgroundWorld::metadata_of(release_features()));
  // Goes back to A through the snapshot; C with build c1 becomes the release rolled back from.
  auto rolled_back = tracker::rollback_to_snapshot(world.machine, world.world.config, nullptr);
  ASSERT_TRUE(rolled_back.ok()) << rolled_back.error().full_text();
  ASSERT_EQ(world.files_now(), world.files_of(release_a()));
  world.machine.toasts.clear();

  // The following run must not fetch c1 again, since that build is skipped.
  const std::size_t downloads = world.download_requests("c1");
  world.run_task();
  EXPECT_EQ(world.download_requests("c1"), downloads);
  EXPECT_EQ(world.files_now(), world.files_of(release_a()));
  EXPECT_TRUE(world.machine.toasts.empty());
  EXPECT_EQ(world.error_log(), "");

  // The same 1.1.0 published with build c2 is no longer the skipped build, so it installs.
  world.serve_latest(release_features("c2"));
  world.run_task();
  EXPECT_EQ(world.error_log(), "");
  EXPECT_EQ(world.files_now(), world.files_of(release_features("c2")));
  // Once a new build has been installed, none of the three registry values that record the skipped
  // release remain.
  for (const char* name : {"SuppressedVersion", "SuppressedBranch", "SuppressedBuildId"}) {
    EXPECT_EQ(
        tracker::testing::get_text(world.machine, Hive::current_user, testing::kSettingsKey, name),
        std::nullopt)
        << name;
  }
}

// The same version published with a new build id is installed, and its snapshot (replacing the
// earlier one) brings the previous build back.
TEST_F(BackgroundUpdateTest, TheSameVersionWithANewBuildIdIsInstalled) {
  install_a_then_patch();
  world.serve_latest(release_patch_rebuild());

  world.run_task();

  EXPECT_EQ(world.error_log(), "");
  EXPECT_EQ(world.files_now(), world.files_of(release_patch_rebuild()));
  EXPECT_EQ(world.installed(), BackgroundWorld::metadata_of(release_patch_rebuild()));
  EXPECT_TRUE(toasted(world, "Rovendal Updated", "Rovendal has been updated to v1.0.1"));
  // The snapshot is replaced: it now leads back to the previous build p1, not to A.
  EXPECT_NE(world.rollback_json(), earlier_snapshot);
  // Both ends of the rollback carry 1.0.1; only the build distinguishes them.
  EXPECT_EQ(world.rollback_info(), (RollbackInfo{"1.0.1", "production", "1.0.1", "production"}));

  // Restoring brings back P with build p1, which shows the snapshot held the previous build rather
  // than A.
  auto restored = tracker::rollback_to_snapshot(world.machine, world.world.config, nullptr);
  ASSERT_TRUE(restored.ok()) << restored.error().full_text();
  EXPECT_EQ(world.files_now(), world.files_of(release_patch()));
  EXPECT_EQ(world.installed(), BackgroundWorld::metadata_of(release_patch()));
}

TEST_F(BackgroundUpdateTest, AFailedFinalizationRestoresThePreviousRelease) {
  install_a_then_patch();
  rovendal::testing::HookedFileSystem hooked(world.world.real_files());
  // The new saved game folders cannot be put in place (putting the old ones back still works).
  hooked.on_rename = [](const platform::WinPath& from,
                        const platform::WinPath& to) -> std::optional<Error> {
    // Only the rename from a staging path onto the locations file fails; putting the old file back
    // uses another source path and still succeeds.
    if (to.text().ends_with("\\installed-locations.json") &&
        from.text().find(".rovendal-stage-") != std::string::npos)
      return Error::io(5, "Access is denied.");
    return std::nullopt;
  };
  world.world.machine.files_override = &hooked;
  world.run_task();
  world.world.machine.files_override = nullptr;

  const std::string log = world.error_log();
  EXPECT_NE(log.find(std::string(kLogPrefix) +
                     "Update finalization failed and the previous release was restored: "),
            std::string::npos)
      << log;
  // A restored failure shows no toast; it is reported in the log only.
  EXPECT_TRUE(world.machine.toasts.empty());
  expect_patch_untouched("restored");
}

TEST_F(BackgroundUpdateTest, AFailedRestoreIsReportedWithBothErrors) {
  install_a_then_patch();
  rovendal::testing::HookedFileSystem hooked(world.world.real_files());
  hooked.on_rename = [](const platform::WinPath&,
                        const platform::WinPath& to) -> std::optional<Error> {
    // Every rename onto the installed manifest fails, including the one that would put the old
    // manifest back, so both the update and its restore fail.
    if (to.text().ends_with("\\installed-manifest.json"))
      return Error::io(5, "Access is denied.");
    return std::nullopt;
  };
  world.world.machine.files_override = &hooked;
  const Result<void> outcome = world.run();
  world.world.machine.files_override = nullptr;
  ASSERT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.error().text().starts_with("Update finalization failed ("))
      << outcome.error().text();
  EXPECT_NE(outcome.error().text().find(") and rollback also failed ("), std::string::npos);
  // The next run finishes the restore before it updates again.
  ASSERT_TRUE(world.run().ok());
  EXPECT_EQ(world.files_now(), world.files_of(release_features()));
  EXPECT_EQ(world.world.leftovers(), std::vector<std::string>{});
}

TEST_F(BackgroundUpdateTest, AFailedDownloadChangesNothing) {
  install_a_then_patch();
  release_service::ScriptedResponse short_body;
  short_body.content_type = "application/octet-stream";
  // Eight bytes against the declared nine of "tracker C", which is what the size check reports as
  // expected 9, received 8.
  short_body.body = "tracker ";  // "tracker C" is declared
  // Replacements are read only by serve(), hence the serve_latest() call right after it.
  world.replaced["/c1/windows/tracker.exe"] = short_body;
  world.serve_latest(release_features());

  world.run_task();

  EXPECT_NE(world.error_log().find(std::string(kLogPrefix) +
                                   "Downloaded size mismatch for tracker.exe: expected 9, "
                                   "received 8\n"),
            std::string::npos)
      << world.error_log();
  expect_patch_untouched("download failed");
}

struct LoggedCase {
  const char* name;
  std::function<void(BackgroundWorld&)> arrange;
  // Text expected right after the log prefix; an empty one only requires some line under the
  // background label.
  std::string message;
};

TEST(BackgroundFailureTest, EachFailureIsLoggedUnderTheBackgroundLabel) {
  // Builds a scripted answer with the given HTTP status and body.
  const auto answer = [](int status, std::string body) {
    release_service::ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
  };
  const LoggedCase cases[] = {
      {"branch list refused",
       [&](BackgroundWorld& w) {
         // The "path?query" key with platform first selects the branch-list route, which is
         // answered with a 404.
         w.replaced["/tracker/latest-version?platform=windows&branch=production"] =
             answer(404, "{}");
         w.serve_latest(release_features());
       },
       "The Rovendal release service has no compatible Windows release ("},
      {"branch list unreadable",
       [&](BackgroundWorld& w) {
         // A truncated JSON body for the branch list.
         w.serve("{\"version\":", testing::latest_body(release_features()));
       },
       ""},
      {"latest release of another branch",
       [&](BackgroundWorld& w) {
         // The latest release claims the beta branch while production was asked for.
         w.serve(testing::branch_list_body(),
                 R"({"version":"1.1.0","branch":"beta","build_id":"c1"})");
       },
       "The release service returned branch beta instead of production"},
      {"installed version unreadable", [](BackgroundWorld& w) { w.claim_installed_version("1.0"); },
       parse_semver("1.0").error().text()},
      {"manifest missing",
       [&](BackgroundWorld& w) {
         // The manifest of build c1 is answered with a 404.
         w.replaced["/c1/manifest.json"] = answer(404, "{}");
         w.serve_latest(release_features());
       },
       ""},
  };
  for (const LoggedCase& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundWorld world;
    world.install(release_a());
    c.arrange(world);
    world.run_task();
    const std::string log = world.error_log();
    // Each failure writes exactly one line to the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(std::string(kLogPrefix) + c.message), std::string::npos) << log;
    EXPECT_EQ(world.files_now(), world.files_of(release_a()));
    EXPECT_TRUE(world.machine.toasts.empty());
    EXPECT_EQ(world.world.leftovers(), std::vector<std::string>{});
  }
}

enum class Fault { write, rename };

// With P installed and the snapshot "back to A" in place, the update to C fails at the Nth write
// or rename, for every N it reaches: each failure leaves P whole, the user's snapshot as it was
// and nothing behind; the first N it does not reach lets it succeed.
class BackgroundFaultTest : public BackgroundUpdateTest,
                            public ::testing::WithParamInterface<Fault> {};

// For N from 1 upward, a fresh file system fails only the Nth write or rename of the run. Each
// failing run must leave P and the snapshot untouched; the first run that succeeds, because it
// makes fewer than N such operations, must install C with a snapshot leading back to 1.0.1.
TEST_P(BackgroundFaultTest, EveryFailureLeavesTheInstalledReleaseAndTheEarlierSnapshot) {
  install_a_then_patch();
  bool restored = false;
  int failures = 0;
  // Bounded at 499 attempts, so the loop ends even if no run ever succeeds.
  for (int n = 1; n < 500; ++n) {
    platform::FaultInjectingFileSystem faulty(world.world.real_files());
    if (GetParam() == Fault::write)
      faulty.fail_nth_write(n);
    else
      faulty.fail_nth_rename(n);
    world.world.machine.files_override = &faulty;
    const Result<void> outcome = world.run();
    world.world.machine.files_override = nullptr;
    if (outcome.ok()) {
      EXPECT_EQ(world.files_now(), world.files_of(release_features()));
      EXPECT_EQ(world.rollback_info(),
                (RollbackInfo{"1.0.1", "production", "1.1.0", "production"}));
      break;
    }
    ++failures;
    // At least one fault must strike late enough to hit finalization and be undone by the restore,
    // for writes as well as for renames.
    restored = restored || outcome.error().text().starts_with(
                               "Update finalization failed and the previous release was "
                               "restored: ");
    // The context names N and the error text, so a failing fault can be told apart from the
    // others.
    expect_patch_untouched("fault " + std::to_string(n) + ": " + outcome.error().text());
  }
  EXPECT_GT(failures, 0);
  EXPECT_TRUE(restored);
}

// Runs the fault sweep once for injected write failures and once for rename failures.
INSTANTIATE_TEST_SUITE_P(WritesAndRenames, BackgroundFaultTest,
                         ::testing::Values(Fault::write, Fault::rename));

}  // namespace
}  // namespace rovendal::update
