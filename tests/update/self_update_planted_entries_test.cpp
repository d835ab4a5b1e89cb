#include <sys/stat.h>

#include "update/self_update_world.h"

namespace rovendal::update::testing {
namespace {

// Far above any normal run: a program stuck on a planted entry fails the test instead of holding
// the run up.
constexpr std::chrono::seconds kBound(30);

const nlohmann::json kStaged = {
    {"id", 1}, {"ok", {{"version", "1.3.0"}, {"released_at", "2026-12-01T10:00:00Z"}}}};
const std::string kUnreadableRecord = std::string("File is missing or exceeds the allowed size: ") +
                                      kStateFolder + "\\pending-installer-update.json";

// The Manager's own update after a first check staged 1.3.0, with entries planted where the update
// looks; an apply that gets through runs a setup that fails, so that nothing is installed.
class PlantedEntries : public SelfUpdateWorld {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SelfUpdateWorld::SetUp());
    set_setup_behaviour(SetupBehaviour::fail);
    ASSERT_EQ(call("prepare_installer_update"), kStaged) << error_log();
    record_ = read_bytes(host(pending_record()));
  }

  // Nothing of the update left, or the staged update as the check left it.
  void arrange(bool staged) {
    for (const std::string& path :
         {pending_record(), pending_record() + ".tmp",
          std::string(kStateFolder) + "\\installer-update", std::string(kUpdateLockPath),
          std::string(kInstallerUpdatePrepareLockPath)}) {
      std::filesystem::remove_all(host(path));
    }
    if (!staged)
      return;
    std::filesystem::create_directories(std::filesystem::path(host(staged_setup())).parent_path());
    write_bytes(host(staged_setup()), setup_bytes_);
    write_bytes(host(pending_record()), record_);
  }

  // A pipe in place of whatever is at `path`.
  void plant_pipe(const std::string& path) {
    const std::string planted = host(path);
    std::filesystem::remove_all(planted);
    std::filesystem::create_directories(std::filesystem::path(planted).parent_path());
    ASSERT_EQ(mkfifo(planted.c_str(), 0666), 0) << planted;
  }

  // Nobody holds the update lock: an install could start now.
  void expect_update_lock_free() {
    auto lock = acquire_operation_lock(*machine_, platform::WinPath(std::string(kUpdateLockPath)));
    EXPECT_FALSE(!lock.ok() && lock.error().kind() == ErrorKind::lock_busy)
        << lock.error().full_text();
  }

  std::size_t hand_overs() {
    std::size_t count = 0;
    for (const auto& record : command_records())
      count += record["command_line"].get<std::string>().find("Wait-Process") != std::string::npos;
    return count;
  }

  std::string record_;
};

class PlantedPipe : public PlantedEntries, public ::testing::WithParamInterface<std::string> {
 protected:
  std::string planted_path() const {
    const std::string& where = GetParam();
    if (where == "record")
      return pending_record();
    if (where == "record_temporary")
      return pending_record() + ".tmp";
    if (where == "staged_setup")
      return staged_setup();
    if (where == "partial_download")
      return staged_setup() + ".partial";
    if (where == "version_folder")
      return std::string(kStateFolder) + "\\installer-update\\1.3.0";
    if (where == "update_folder")
      return std::string(kStateFolder) + "\\installer-update";
    if (where == "update_lock")
      return std::string(kUpdateLockPath);
    return std::string(kInstallerUpdatePrepareLockPath);
  }
};

// Each command and start-up mode that reads the update ends, whatever answer it gives, and leaves
// the update lock free for the next install.
TEST_P(PlantedPipe, EveryCommandAndStartUpModeEndsAndLeavesTheUpdateLockFree) {
  struct Run {
    std::string what;
    bool staged;
    std::vector<std::string> arguments;  // a start-up mode
    std::vector<std::string> commands;   // or commands over the command channel
  };
  const std::vector<Run> runs = {
      {"get_pending_installer_update", true, {}, {"get_pending_installer_update"}},
      {"prepare_installer_update, staged", true, {}, {"prepare_installer_update"}},
      {"prepare_installer_update, from nothing", false, {}, {"prepare_installer_update"}},
      {"apply_installer_update", true, {}, {"apply_installer_update"}},
      {"--startup", true, {"--startup"}, {}},
      {"--installer-updated", true, {"--installer-updated"}, {}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    arrange(run.staged);
    ASSERT_NO_FATAL_FAILURE(plant_pipe(planted_path()));
    const std::size_t hand_overs_before = hand_overs();
    const Session session =
        run.commands.empty() ? run_bounded(run.arguments) : run_commands(run.commands, {}, kBound);
    ASSERT_FALSE(session.timed_out) << session.output;
    if (run.commands.empty()) {
      EXPECT_EQ(session.exit_code, 1) << session.output;  // no display for its window
      continue;
    }
    EXPECT_EQ(session.exit_code, 0) << session.output;
    if (hand_overs() > hand_overs_before) {
      // The apply got through and ended the program without a reply; let its restart finish.
      EXPECT_TRUE(session.replies.empty()) << session.output;
      wait_for_restarts(hand_overs());
    } else {
      EXPECT_EQ(session.replies.count(1), 1u) << session.output;
    }
    expect_update_lock_free();
  }
}

INSTANTIATE_TEST_SUITE_P(Places, PlantedPipe,
                         ::testing::Values("record", "record_temporary", "staged_setup",
                                           "partial_download", "version_folder", "update_folder",
                                           "update_lock", "prepare_lock"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// A pipe at the record, or a link there to a record elsewhere, is an unreadable record: never
// read through, never trusted, and replaced by the next check.
TEST_F(PlantedEntries, APipeOrALinkAtTheRecordIsAnUnreadableRecord) {
  const std::string elsewhere = folder_ + "/elsewhere.json";
  for (const std::string planted : {"pipe", "link"}) {
    SCOPED_TRACE(planted);
    arrange(true);
    std::filesystem::remove(host(pending_record()));
    if (planted == "pipe") {
      ASSERT_NO_FATAL_FAILURE(plant_pipe(pending_record()));
    } else {
      // A whole valid record of the staged update, outside the state folder.
      write_bytes(elsewhere, record_);
      std::filesystem::create_symlink(elsewhere, host(pending_record()));
    }

    Session session = run_commands({"get_pending_installer_update"}, {}, kBound);
    ASSERT_FALSE(session.timed_out);
    EXPECT_EQ(refusal(session.replies[1]), kUnreadableRecord);
    EXPECT_NE(error_log().find("read pending installer update: " + kUnreadableRecord),
              std::string::npos);

    session = run_commands({"apply_installer_update"}, {}, kBound);
    ASSERT_FALSE(session.timed_out);
    EXPECT_EQ(refusal(session.replies[1]), kUnreadableRecord);
    EXPECT_NE(error_log().find("load installer update: " + kUnreadableRecord), std::string::npos);
    EXPECT_EQ(hand_overs(), 0u);
    expect_update_lock_free();

    // After the hand-over, a record nobody can read is no proof of an installed update.
    session = run_bounded({"--installer-updated"});
    ASSERT_FALSE(session.timed_out);
    EXPECT_NE(error_log().find("apply installer update: " + kUnreadableRecord), std::string::npos)
        << error_log();
    EXPECT_TRUE(exists(pending_record()));

    // The next check clears the planted entry (not what a link points at) and stages afresh.
    session = run_commands({"prepare_installer_update"}, {}, kBound);
    ASSERT_FALSE(session.timed_out);
    EXPECT_EQ(session.replies[1], kStaged) << session.output;
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(host(pending_record()))));
    EXPECT_EQ(read_bytes(host(pending_record())), record_);
    if (planted == "link") {
      EXPECT_EQ(read_bytes(elsewhere), record_);
    }
  }
}

}  // namespace
}  // namespace rovendal::update::testing
