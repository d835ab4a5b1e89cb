/*
 * Checks that a manifest listing one destination twice, spelled differently, is refused before any
 * file or installed metadata is written. Each parameter adds a third entry that doubles an earlier
 * one through a different spelling: a trailing separator, a differently cased file name, a
 * location in other case with forward slashes, or the game's bin\win_x64 folder spelled out
 * instead of the install-location placeholder. The release is served through the world's routes
 * and installed, and then none of the listed paths may exist.
 */
#include <gtest/gtest.h>

#include "install_world.h"

namespace rovendal::tracker {
namespace {

using testing::InstallWorld;
using testing::kEts2Plugins;
using testing::ReleaseFile;
using testing::TestRelease;

// A release that lists one destination twice, spelled differently: were both entries written,
// the second would overwrite the first and the plugin library on disk would no longer match the
// digest the manifest gives for it.
struct DoubledDestination {
  // Also used as the generated test name, so it must contain only letters, digits and underscores.
  const char* name;
  ReleaseFile second;
  // Every path either entry could produce once spellings are normalised; each must still be absent
  // after the refusal.
  std::vector<std::string> paths;  // where either entry would land
};

void PrintTo(const DoubledDestination& doubled, std::ostream* out) {
  *out << doubled.name;
}

class InstallDuplicateDestinationTest : public ::testing::TestWithParam<DoubledDestination> {};

TEST_P(InstallDuplicateDestinationTest, IsRefusedBeforeAnythingIsWritten) {
  InstallWorld world;
  const TestRelease release{"3.0.0",
                            "c1",
                            {{"Rovendal.dll", "C:\\Rovendal\\bin", "plugin library of release C"},
                             {"input.dll", "%game_install_location%", "input hook C"},
                             GetParam().second}};
  // The routes serve only this release, so the install reads this manifest and no other.
  world.service().set_routes(testing::release_routes({release}));

  auto installed = world.install(release);

  ASSERT_FALSE(installed.ok());
  // The whole text is compared, so both the "incompatible manifest" wrapper and the
  // duplicate-destination reason must stay exactly as written.
  EXPECT_EQ(installed.error().text(),
            "Release 3.0.0 has an incompatible manifest: Manifest contains a duplicate "
            "destination");
  for (const std::string& path : GetParam().paths)
    EXPECT_FALSE(world.exists(path)) << path;
  // No metadata may be written either, so a refused release leaves the machine as if nothing had
  // been installed.
  EXPECT_EQ(world.installed_metadata_json(), std::nullopt);
}

// The last case shows that the bare placeholder and its bin\win_x64 form count as one folder: both
// land under kEts2Plugins as input.dll.
INSTANTIATE_TEST_SUITE_P(
    Spellings, InstallDuplicateDestinationTest,
    ::testing::Values(
        DoubledDestination{"TrailingSeparator",
                           {"Rovendal.dll", "C:\\Rovendal\\bin\\", "another plugin library"},
                           {"C:\\Rovendal\\bin\\Rovendal.dll"}},
        DoubledDestination{"FileNameCase",
                           {"ROVENDAL.DLL", "C:\\Rovendal\\bin", "another plugin library"},
                           {"C:\\Rovendal\\bin\\Rovendal.dll"}},
        DoubledDestination{"LocationCaseAndSlashes",
                           {"Rovendal.dll", "c:/ROVENDAL/Bin", "another plugin library"},
                           {"C:\\Rovendal\\bin\\Rovendal.dll"}},
        DoubledDestination{"GamePluginFolderForms",
                           {"input.dll", "%game_install_location%\\bin\\win_x64", "another hook"},
                           {std::string(kEts2Plugins) + "\\input.dll"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovendal::tracker
