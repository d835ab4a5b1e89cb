#include <gtest/gtest.h>

#include "install_world.h"
#include "platform/fault_injecting_file_system.h"
#include "tracker/install_commands.h"

namespace rovendal::tracker {
namespace {

using testing::InstallWorld;
using testing::kEts2Plugins;
using testing::release_a;
using testing::release_b;

enum class Fault { write, rename };

void PrintTo(Fault fault, std::ostream* out) {
  *out << (fault == Fault::write ? "the Nth write fails" : "the Nth rename fails");
}

// With A and then B installed (a snapshot of A offered), installing A again fails at the Nth
// write or rename, for every N the install reaches. Each failure must leave B whole, the
// snapshot of A still offered and nothing behind; the first N the install does not reach lets it
// succeed.
class InstallFaultTest : public ::testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world.install(release_a()).ok());
    ASSERT_TRUE(world.install(release_b()).ok());
  }

  void arm(platform::FaultInjectingFileSystem& faulty, int n) {
    switch (GetParam()) {
      case Fault::write:
        faulty.fail_nth_write(n);
        break;
      case Fault::rename:
        faulty.fail_nth_rename(n);
        break;
    }
  }

  InstallWorld world;
};

TEST_P(InstallFaultTest, EveryFailureLeavesTheEarlierReleaseAndSnapshot) {
  const std::vector<std::string> folders = {std::string(kEts2Plugins)};
  const RollbackInfo back_to_a{"1.0.0", "production", "2.0.0", "production"};
  bool finalization_restored = false;
  int failures = 0;
  for (int n = 1; n < 500; ++n) {
    platform::FaultInjectingFileSystem faulty(world.real_files());
    arm(faulty, n);
    world.machine.files_override = &faulty;
    auto installed = world.install(release_a());
    world.machine.files_override = nullptr;
    if (installed.ok()) {
      EXPECT_EQ(world.installed_files(folders), world.expected_files(release_a(), folders));
      EXPECT_EQ(get_rollback_info_command(world.machine, world.config),
                (RollbackInfo{"2.0.0", "production", "1.0.0", "production"}));
      break;
    }
    ++failures;
    const std::string text = installed.error().text();
    finalization_restored =
        finalization_restored || text.starts_with(
                                     "Installation finalization failed and the previous "
                                     "release was restored: ");
    EXPECT_EQ(world.installed_files(folders), world.expected_files(release_b(), folders))
        << "fault " << n << ": " << text;
    EXPECT_EQ(world.installed_metadata_json(),
              to_json(InstalledMetadata{"2.0.0", "production", "b1"}).dump())
        << "fault " << n;
    EXPECT_EQ(get_rollback_info_command(world.machine, world.config), back_to_a) << "fault " << n;
    EXPECT_EQ(world.leftovers(), std::vector<std::string>{}) << "fault " << n;
  }
  EXPECT_GT(failures, 0);
  EXPECT_TRUE(finalization_restored);
}

INSTANTIATE_TEST_SUITE_P(WritesAndRenames, InstallFaultTest,
                         ::testing::Values(Fault::write, Fault::rename),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           return info.param == Fault::write ? "write" : "rename";
                         });

}  // namespace
}  // namespace rovendal::tracker
