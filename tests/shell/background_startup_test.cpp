// "--startup" as the shell composes it: the setup hook spawns the background update beside the
// window on the shared runtime and returns at once.

#include <gtest/gtest.h>

#include <future>

#include "shell/app_context.h"
#include "shell/process_entry.h"
#include "shell/startup_composition.h"
#include "tracker/watching_file_system.h"
#include "update/background_world.h"

namespace rovendal::shell {
namespace {

using update::testing::BackgroundWorld;
using update::testing::release_a;
using update::testing::release_features;

TEST(BackgroundStartupTest, StartupRunsTheUpdateBesideTheWindow) {
  BackgroundWorld world;
  world.install(release_a());
  std::unique_ptr<services::StartupServices> startup =
      shell::make_startup_services(world.machine, world.world.config);
  auto app = shell::AppContext::create(world.machine, *startup, world.world.config);
  ASSERT_TRUE(app.ok()) << app.error().full_text();

  // The update waits at its first download until the hook has returned; while it replaces files
  // it holds a critical section of the application, which the program's exit waits for.
  std::promise<void> hook_returned;
  std::shared_future<void> returned = hook_returned.get_future().share();
  std::size_t sections_while_replacing = 0;
  tracker::testing::WatchingFileSystem watching(world.world.real_files());
  CriticalSections& sections = (*app)->critical_sections();
  watching.on_create = [&](const platform::WinPath& path) {
    if (path.text().ends_with("\\000-Rovendal.dll"))
      returned.wait();
    if (path.text().find(".rovendal-stage-") != std::string::npos)
      sections_while_replacing = std::max(sections_while_replacing, sections.running());
  };
  world.world.machine.files_override = &watching;

  shell::setup_app(**app, shell::StartFlags{true, false}, nullptr);
  hook_returned.set_value();
  app->reset();  // the runtime finishes its tasks before it goes
  world.world.machine.files_override = nullptr;

  EXPECT_EQ(world.error_log(), "");
  EXPECT_EQ(world.files_now(), world.files_of(release_features()));
  EXPECT_EQ(world.machine.toasts.size(), 1u);
  EXPECT_EQ(sections_while_replacing, 1u);
}

TEST(BackgroundStartupTest, AnOrdinaryStartLeavesTheTrackerAlone) {
  BackgroundWorld world;
  world.install(release_a());
  std::unique_ptr<services::StartupServices> startup =
      shell::make_startup_services(world.machine, world.world.config);
  auto app = shell::AppContext::create(world.machine, *startup, world.world.config);
  ASSERT_TRUE(app.ok());
  shell::setup_app(**app, shell::StartFlags{false, false}, nullptr);
  app->reset();
  EXPECT_EQ(world.files_now(), world.files_of(release_a()));
  EXPECT_EQ(world.download_requests("c1"), 0u);
}

}  // namespace
}  // namespace rovendal::shell
