#include "update/self_update_world.h"

namespace rovendal::update::testing {
namespace {

const nlohmann::json kStaged = {
    {"id", 1}, {"ok", {{"version", "1.3.0"}, {"released_at", "2026-12-01T10:00:00Z"}}}};

enum class StagedFile { kept, one_byte_changed, removed };

// How the machine stands when the hand-over restarts the Manager with "--installer-updated", and
// whether that counts as the update installed.
struct Restart {
  std::string name;
  std::string running_version;
  StagedFile staged;
  bool signature_check_runs;
  bool installed;
};

void PrintTo(const Restart& restart, std::ostream* out) {
  *out << restart.name;
}

class InstalledUpdateRestart : public SelfUpdateWorld,
                               public ::testing::WithParamInterface<Restart> {};

// Only the running version tells whether the setup installed the update: a staged file that no
// longer passes its checks, or a check that cannot run, says nothing about it either way.
TEST_P(InstalledUpdateRestart, CountsAsInstalledOnlyWhenTheRunningVersionReachesTheRecord) {
  const Restart& restart = GetParam();
  ASSERT_EQ(call("prepare_installer_update"), kStaged) << error_log();
  const std::string staged = host(staged_setup());
  std::string changed = setup_bytes_;
  changed[0x200] ^= 0x01;
  if (restart.staged == StagedFile::one_byte_changed)
    write_bytes(staged, changed);
  if (restart.staged == StagedFile::removed)
    std::filesystem::remove(staged);
  std::map<std::string, std::string> extra = {
      {"ROVENDAL_INSTALLER_VERSION", restart.running_version}};
  if (!restart.signature_check_runs)
    extra["ROVENDAL_CODESIGN_ROOTS"] = folder_ + "/no-such-roots.pem";

  const Session started = run_bounded({"--installer-updated"}, extra);
  ASSERT_FALSE(started.timed_out) << started.output;
  EXPECT_EQ(started.exit_code, 1) << started.output;  // no display for its window
  std::size_t toasts = 0;
  for (const auto& record : command_records())
    toasts +=
        record["command_line"].get<std::string>().find("ROVENDAL_TOAST_TITLE") != std::string::npos;
  EXPECT_EQ(toasts, 1u) << command_log();

  const std::string log = error_log();
  if (restart.installed) {
    EXPECT_EQ(log.find("apply installer update"), std::string::npos) << log;
    EXPECT_FALSE(exists(pending_record()));
    EXPECT_FALSE(exists(std::string(kStateFolder) + "\\installer-update"));
    return;
  }
  EXPECT_NE(log.find("apply installer update: The silent installer finished but did not install "
                     "the new Rovendal Manager"),
            std::string::npos)
      << log;
  // The update stays on offer, its staged file as it was.
  EXPECT_TRUE(exists(pending_record()));
  EXPECT_EQ(exists(staged_setup()), restart.staged != StagedFile::removed);
  if (restart.staged == StagedFile::one_byte_changed) {
    EXPECT_TRUE(read_bytes(staged) == changed) << "the staged file was not left as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Restarts, InstalledUpdateRestart,
    ::testing::Values(Restart{"installed", "1.3.0", StagedFile::kept, true, true},
                      Restart{"installed_though_the_staged_file_changed_since", "1.3.0",
                              StagedFile::one_byte_changed, true, true},
                      Restart{"same_version_and_a_byte_of_the_staged_file_changed", "1.2.2",
                              StagedFile::one_byte_changed, true, false},
                      Restart{"same_version_and_the_staged_file_removed", "1.2.2",
                              StagedFile::removed, true, false},
                      Restart{"same_version_and_the_signature_check_cannot_run", "1.2.2",
                              StagedFile::kept, false, false}),
    [](const ::testing::TestParamInfo<Restart>& info) { return info.param.name; });

}  // namespace
}  // namespace rovendal::update::testing
