#include "update/self_update_world.h"

namespace rovendal::update::testing {
namespace {

// The summary the index from index_json publishes, and so the "ok" payload of every successful
// check or pending query.
const nlohmann::json kSummary = {{"version", "1.3.0"}, {"released_at", "2026-12-01T10:00:00Z"}};

// Keeps the command records whose command line contains `needle`, in log order; no match gives an
// empty vector.
std::vector<nlohmann::json> records_of(const std::vector<nlohmann::json>& records,
                                       const std::string& needle) {
  std::vector<nlohmann::json> found;
  for (const auto& record : records) {
    if (record["command_line"].get<std::string>().find(needle) != std::string::npos)
      found.push_back(record);
  }
  return found;
}

class SelfUpdateJourney : public SelfUpdateWorld {};

TEST_F(SelfUpdateJourney, ChecksStagesRestartsIntoTheNewVersionAndClearsTheRecord) {
  const nlohmann::json prepared = call("prepare_installer_update");
  ASSERT_EQ(prepared, nlohmann::json({{"id", 1}, {"ok", kSummary}})) << error_log();
  // The staged file is byte for byte the signed setup the store served.
  EXPECT_EQ(read_bytes(host(staged_setup())), setup_bytes_);
  EXPECT_TRUE(exists(pending_record()));

  // The record survives a restart and is answered without asking the store again.
  const std::size_t index_requests = service_->request_count(kIndexPath);
  EXPECT_EQ(call("get_pending_installer_update"), nlohmann::json({{"id", 1}, {"ok", kSummary}}));
  EXPECT_EQ(call("prepare_installer_update"), nlohmann::json({{"id", 1}, {"ok", kSummary}}));
  EXPECT_EQ(service_->request_count(kIndexPath), index_requests);

  // Applying hands over and ends the program without a reply.
  Session applied = run_commands({"apply_installer_update"});
  EXPECT_EQ(applied.exit_code, 0) << applied.output;
  EXPECT_TRUE(applied.replies.empty()) << applied.output;
  EXPECT_FALSE(exists("C:\\ProgramData\\RovendalInstaller\\update.lock"));

  // The launcher writes one line per ended run; exit 1 is the restarted Manager finding no display
  // for its window.
  EXPECT_EQ(wait_for_restarts(1), "--installer-updated exit=1\n");  // no display for its window
  EXPECT_EQ(read_bytes(folder_ + "/setup-runs"), "/S /UPDATE root=set\n");
  EXPECT_FALSE(exists(pending_record()));
  EXPECT_FALSE(exists(std::string(kStateFolder) + "\\installer-update"));
  EXPECT_EQ(error_log().find("apply installer update"), std::string::npos) << error_log();

  const auto records = command_records();
  const auto hand_over = records_of(records, "Wait-Process");
  ASSERT_EQ(hand_over.size(), 1u) << command_log();
  EXPECT_TRUE(hand_over[0]["detached"].get<bool>());
  // The hand-over gets exactly these three variable names, in this order, on top of its
  // environment.
  EXPECT_EQ(hand_over[0]["extra_environment"],
            nlohmann::json({"ROVENDAL_UPDATE_APPLICATION_PATH",
                            "ROVENDAL_UPDATE_MANAGER_PROCESS_ID", "ROVENDAL_UPDATE_SETUP_PATH"}));
  const auto setup = records_of(records, kSetupName);
  ASSERT_EQ(setup.size(), 1u) << command_log();
  // The setup runs from the staged version folder with the silent update switches.
  EXPECT_EQ(setup[0]["command_line"], "\"" + std::string(kStateFolder) +
                                          "\\installer-update\\1.3.0\\" + kSetupName +
                                          "\" /S /UPDATE");
  EXPECT_EQ(setup[0]["exit_code"], 0);
  // The leading quote keeps the setup's own command line, which holds no quoted path ending before
  // this flag, out of the match.
  const auto restart = records_of(records, "\" --installer-updated");
  ASSERT_EQ(restart.size(), 1u) << command_log();
  EXPECT_EQ(restart[0]["command_line"], "\"" + std::string(kManagerExe) + "\" --installer-updated");
  // The restarted Manager announced itself.
  ASSERT_FALSE(records_of(records, "ROVENDAL_TOAST_TITLE").empty()) << command_log();

  // The Manager that runs now is the new version.
  EXPECT_EQ(call("get_installer_version", {{"ROVENDAL_INSTALLER_VERSION", "1.3.0"}}),
            nlohmann::json({{"id", 1}, {"ok", "1.3.0"}}));
  EXPECT_NE(read_bytes(launcher_).find("VERSION='1.3.0'"), std::string::npos);
}

TEST_F(SelfUpdateJourney, AFailingSetupRestartsWithTheFailureAndKeepsTheUpdate) {
  set_setup_behaviour(SetupBehaviour::fail);
  ASSERT_EQ(call("prepare_installer_update"), nlohmann::json({{"id", 1}, {"ok", kSummary}}));
  EXPECT_EQ(run_commands({"apply_installer_update"}).exit_code, 0);
  EXPECT_EQ(wait_for_restarts(1), "--installer-update-failed exit=1\n");
  EXPECT_NE(error_log().find("apply installer update: The silent installer process returned a "
                             "non-zero exit code"),
            std::string::npos)
      << error_log();
  EXPECT_TRUE(exists(pending_record()));
  EXPECT_EQ(call("get_pending_installer_update"), nlohmann::json({{"id", 1}, {"ok", kSummary}}));
}

TEST_F(SelfUpdateJourney, ASetupThatDoesNotRaiseTheVersionIsNoSuccess) {
  set_setup_behaviour(SetupBehaviour::end_without_installing);
  ASSERT_EQ(call("prepare_installer_update"), nlohmann::json({{"id", 1}, {"ok", kSummary}}));
  EXPECT_EQ(run_commands({"apply_installer_update"}).exit_code, 0);
  EXPECT_EQ(wait_for_restarts(1), "--installer-updated exit=1\n");
  EXPECT_NE(error_log().find("apply installer update: The silent installer finished but did not "
                             "install the new Rovendal Manager"),
            std::string::npos)
      << error_log();
  EXPECT_TRUE(exists(pending_record()));
  EXPECT_EQ(call("get_pending_installer_update"), nlohmann::json({{"id", 1}, {"ok", kSummary}}));
}

TEST_F(SelfUpdateJourney, ApplyWithNothingPendingOrWhileUpdateLockIsHeldStartsNothing) {
  // With nothing staged, apply is refused before any lock is looked at.
  EXPECT_EQ(refusal(call("apply_installer_update")), "No Manager update is ready to apply");
  ASSERT_EQ(call("prepare_installer_update"), nlohmann::json({{"id", 1}, {"ok", kSummary}}));
  {
    // Holding the update lock here makes the second apply refuse although an update is now staged.
    auto held = acquire_operation_lock(*machine_, platform::WinPath(std::string(kUpdateLockPath)));
    ASSERT_TRUE(held.ok()) << held.error().full_text();
    EXPECT_EQ(refusal(call("apply_installer_update")),
              "Another Rovendal install or update is already running");
  }
  EXPECT_TRUE(records_of(command_records(), "Wait-Process").empty()) << command_log();
  EXPECT_TRUE(exists(pending_record()));
  EXPECT_NE(error_log().find("apply installer update: No Manager update is ready to apply"),
            std::string::npos);
}

// The prepare lock held by the test stops the check before it asks the store for the index.
TEST_F(SelfUpdateJourney, ASecondCheckWhileOneRunsIsRefused) {
  auto held = acquire_operation_lock(
      *machine_, platform::WinPath(std::string(kInstallerUpdatePrepareLockPath)));
  ASSERT_TRUE(held.ok()) << held.error().full_text();
  const nlohmann::json reply = call("prepare_installer_update");
  EXPECT_EQ(refusal(reply), "Another Manager update check is already running");
  EXPECT_NE(reply.value("err", "").find(" (logged to "), std::string::npos);
  EXPECT_EQ(service_->request_count(kIndexPath), 0u);
}

TEST_F(SelfUpdateJourney, AStagedFileChangedAfterStagingStopsTheApply) {
  ASSERT_EQ(call("prepare_installer_update"), nlohmann::json({{"id", 1}, {"ok", kSummary}}));
  // A staged file changed on disk after the check must fail the hash check when apply loads the
  // update.
  std::string changed = setup_bytes_;
  changed[0x200] ^= 0x01;
  write_bytes(host(staged_setup()), changed);
  EXPECT_EQ(refusal(call("apply_installer_update")),
            "Staged installer failed SHA-256 verification");
  EXPECT_NE(error_log().find("load installer update: Staged installer failed SHA-256"),
            std::string::npos);
  EXPECT_TRUE(records_of(command_records(), "Wait-Process").empty());
}

// Each crash point of the pending record's write leaves no record or a whole one.
TEST_F(SelfUpdateJourney, AKillWhileTheRecordIsWrittenLeavesItWholeOrAbsent) {
  // Each point kills the program at a different step of writing the record: temp file created,
  // temp file written, and after the rename.
  for (const char* point :
       {"installer_update.pending_temp_created", "installer_update.pending_temp_written",
        "installer_update.pending_renamed"}) {
    SCOPED_TRACE(point);
    Session killed = run_commands({"prepare_installer_update"}, {{"ROVENDAL_CRASH_AT", point}});
    EXPECT_NE(killed.exit_code, 0);
    EXPECT_TRUE(killed.replies.empty()) << killed.output;
    const nlohmann::json pending = call("get_pending_installer_update");
    // A record that exists must be whole; without one the query answers "ok": null.
    if (exists(pending_record())) {
      EXPECT_EQ(pending, nlohmann::json({{"id", 1}, {"ok", kSummary}}));
    } else {
      EXPECT_EQ(pending, nlohmann::json({{"id", 1}, {"ok", nullptr}}));
    }
    // A fresh check must then stage the update whatever state the kill left.
    EXPECT_EQ(call("prepare_installer_update"), nlohmann::json({{"id", 1}, {"ok", kSummary}}));
    // The record is removed so the next crash point starts without one.
    ASSERT_TRUE(machine_->files().remove_file(platform::WinPath(pending_record())).ok());
  }
}

}  // namespace
}  // namespace rovendal::update::testing
