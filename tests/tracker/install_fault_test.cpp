#include <gtest/gtest.h>

#include <cctype>

#include "files/hooked_file_system.h"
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

std::string lowercase(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool names(const platform::WinPath& path, std::string_view ending) {
  return lowercase(path.text()).ends_with(ending);
}

bool is_side_file(const platform::WinPath& path, std::string_view infix) {
  return path.text().find(infix) != std::string::npos;
}

// Upgrading A to B while tracker.exe cannot be replaced and Rovendal.dll, already swapped, can
// neither be put back nor deleted (a starting tracker has it loaded): the install fails saying the
// undo is incomplete and keeps its change record, so that the next run, with the files free again,
// brings the tracker back to one whole release before it goes on.
TEST(InstallUndoTest, AnUpgradeThatCannotBeUndoneIsFinishedByTheNextRun) {
  struct Case {
    const char* name;
    bool next_is_b;
  };
  const std::vector<std::string> folders = {std::string(kEts2Plugins)};
  for (const Case& c : {Case{"then B again", true}, Case{"then A again", false}}) {
    InstallWorld world;
    ASSERT_TRUE(world.install(release_a()).ok()) << c.name;
    const auto before = world.installed_files(folders);
    ASSERT_EQ(before, world.expected_files(release_a(), folders)) << c.name;

    const Error sharing = Error::io(32,
                                    "The process cannot access the file because it is "
                                    "being used by another process.");
    rovendal::testing::HookedFileSystem hooked(world.real_files());
    hooked.on_rename = [&](const platform::WinPath& from,
                           const platform::WinPath& to) -> std::optional<Error> {
      if (names(to, "\\bin\\tracker.exe") && is_side_file(from, ".rovendal-stage-"))
        return sharing;
      if (names(to, "\\bin\\rovendal.dll") && is_side_file(from, ".rovendal-backup-"))
        return sharing;
      return std::nullopt;
    };
    hooked.on_remove_file = [&](const platform::WinPath& path) -> std::optional<Error> {
      if (names(path, "\\bin\\rovendal.dll"))
        return sharing;
      return std::nullopt;
    };
    world.machine.files_override = &hooked;
    auto upgraded = world.install(release_b());
    world.machine.files_override = nullptr;

    ASSERT_FALSE(upgraded.ok()) << c.name;
    EXPECT_TRUE(upgraded.error().has_kind(ErrorKind::undo_incomplete))
        << c.name << ": " << upgraded.error().full_text();
    EXPECT_NE(upgraded.error().full_text().find("Could not undo the file replacement: "),
              std::string::npos)
        << c.name << ": " << upgraded.error().full_text();
    // Half of each: exactly what the record is kept for.
    EXPECT_EQ(world.read("C:\\Rovendal\\bin\\Rovendal.dll"), "plugin library of release B, longer")
        << c.name;
    EXPECT_EQ(world.read("C:\\Rovendal\\bin\\tracker.exe"), "tracker A") << c.name;
    const std::vector<std::string> leftovers = world.leftovers();
    EXPECT_NE(std::find(leftovers.begin(), leftovers.end(),
                        std::string(testing::kStateFolder) + "\\pending-change.json"),
              leftovers.end())
        << c.name;

    const testing::TestRelease next = c.next_is_b ? release_b() : release_a();
    auto finished = world.install(next);
    ASSERT_TRUE(finished.ok()) << c.name << ": " << finished.error().full_text();
    EXPECT_EQ(world.installed_files(folders), world.expected_files(next, folders)) << c.name;
    EXPECT_EQ(world.installed_metadata_json(),
              to_json(InstalledMetadata{next.version, "production", next.build_id}).dump())
        << c.name;
    EXPECT_EQ(world.leftovers(), std::vector<std::string>{}) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(WritesAndRenames, InstallFaultTest,
                         ::testing::Values(Fault::write, Fault::rename),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           return info.param == Fault::write ? "write" : "rename";
                         });

}  // namespace
}  // namespace rovendal::tracker
