// The demo's fixture file, read the way the command-line service reads it, must keep offering
// valid releases through the real commands.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture_file.h"
#include "loopback_fixture.h"
#include "releases/release_commands.h"

namespace rovendal {
namespace {

TEST(DemoFixtureTest, OffersBranchesAndValidManifests) {
  auto fixture = release_service::load_fixture_file(ROVENDAL_DEMO_FIXTURE);
  ASSERT_TRUE(fixture.ok()) << fixture.error().full_text();
  auto services = release_service::LoopbackServices::create();
  ASSERT_TRUE(services.ok());
  ASSERT_TRUE((*services)->start(std::move(fixture).value()).ok());
  const NetworkConfig config = (*services)->config();
  const auto no_pause = [](std::chrono::seconds) {};

  EXPECT_TRUE(fetch_branches(config, no_pause).ok());
  for (const char* branch : {"production", "beta"}) {
    auto manifest = fetch_manifest(config, branch, no_pause);
    EXPECT_TRUE(manifest.ok()) << branch << ": " << reply_text(manifest);
  }
  auto nightly = fetch_manifest(config, "nightly", no_pause);
  ASSERT_FALSE(nightly.ok());
  EXPECT_EQ(nightly.error().code, "manifest_download_failed");
}

}  // namespace
}  // namespace rovendal
