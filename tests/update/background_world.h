#pragma once

// An installed tracker whose branch the loopback release service keeps publishing releases on:
// the install fixture of the tracker tests (registered installer, Euro Truck Simulator 2 known to
// Steam, American Truck Simulator's folder present) with the branch list and the latest release of
// the "production" branch served as a test chooses, and toasts recorded with their texts.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine_wrapper.h"
#include "services/error_log.h"
#include "services/toast.h"
#include "tracker/install_world.h"
#include "tracker/rollback/rollback_restore.h"
#include "update/background/background_update.h"

namespace rovendal::update::testing {

using tracker::testing::InstallWorld;
using tracker::testing::ReleaseFile;
using tracker::testing::TestRelease;

inline constexpr std::string_view kEts2Plugins = tracker::testing::kEts2Plugins;
inline constexpr std::string_view kAtsPlugins = tracker::testing::kAtsPlugins;
inline constexpr std::string_view kSettingsKey = "SOFTWARE\\Kestrane Technologies\\Rovendal";
inline constexpr std::string_view kRollbackJson =
    "C:\\Program Files\\Rovendal Installer\\.rovendal-state\\rollback\\rollback.json";

// 1.0.0 (a1), as the tracker tests install it: files under "C:\Rovendal" and in the games.
inline TestRelease release_a() {
  return tracker::testing::release_a();
}
// 1.0.1 (p1): a patch of A with the same files.
inline TestRelease release_patch() {
  return {"1.0.1",
          "p1",
          {{"Rovendal.dll", "C:\\Rovendal\\bin", "plugin library of the patch"},
           {"tracker.exe", "C:\\Rovendal\\bin", "tracker P"},
           {"rovendal_input.dll", "%game_install_location%", tracker::testing::binary_bytes("P")},
           {"notes-a.txt", "C:\\Rovendal\\data", "the patch keeps this file"}}};
}
// 1.1.0 (c1): new features; drops "notes-a.txt" and brings "extra-c.dat".
inline TestRelease release_features(std::string build_id = "c1") {
  return {"1.1.0",
          build_id,
          {{"Rovendal.dll", "C:\\Rovendal\\bin", "plugin library of C, build " + build_id},
           {"tracker.exe", "C:\\Rovendal\\bin", "tracker C"},
           {"rovendal_input.dll", "%game_install_location%\\bin\\win_x64",
            tracker::testing::binary_bytes("input hook C")},
           {"extra-c.dat", "C:\\Rovendal\\bin", tracker::testing::binary_bytes("only C")}}};
}
// 1.0.1 again, rebuilt as p2.
inline TestRelease release_patch_rebuild() {
  TestRelease rebuilt = release_patch();
  rebuilt.build_id = "p2";
  for (ReleaseFile& file : rebuilt.files)
    file.bytes += " (p2)";
  return rebuilt;
}
// 2.0.0 (b1): a new major version.
inline TestRelease release_major() {
  return tracker::testing::release_b();
}

inline std::vector<TestRelease> all_releases() {
  return {release_a(),
          release_patch(),
          release_features(),
          release_features("c2"),
          release_patch_rebuild(),
          release_major()};
}

// {"version":"2.0","branches":{"available":[...],"inactive":[...]}} with the production branch in
// the list `production_in` ("available" or "inactive") and its latest version as given (null when
// none).
inline std::string branch_list_body(std::string_view production_in = "available",
                                    std::optional<std::string> latest_version = "1.1.0") {
  const std::string latest = latest_version ? "\"" + *latest_version + "\"" : "null";
  const std::string production = R"({"name":"Stable","code":"production","latest_version":)" +
                                 latest + R"(,"description":"Recommended"})";
  const std::string beta =
      R"({"name":"Beta","code":"beta","latest_version":"9.0.0","description":"Early"})";
  const bool available = production_in == "available";
  return R"({"version":"2.0","branches":{"available":[)" + (available ? production + "," : "") +
         beta + R"(],"inactive":[)" + (available ? "" : production) + "]}}";
}

inline std::string latest_body(const TestRelease& release) {
  return R"({"version":")" + release.version + R"(","branch":"production","build_id":")" +
         release.build_id + "\"}";
}

// Records the toasts that the emulated machine is asked to show, with their texts.
class ToastRecordingMachine final : public platform::MachineWrapper {
 public:
  explicit ToastRecordingMachine(platform::Machine& inner)
      : MachineWrapper(inner), runner_(*this) {}

  platform::ProcessRunner& runner() override { return runner_; }

  std::vector<services::ToastTexts> toasts;

 private:
  class Runner final : public platform::ProcessRunner {
   public:
    explicit Runner(ToastRecordingMachine& owner) : owner_(owner) {}
    Result<platform::ProcessOutcome> run(const platform::ProcessRequest& request) override {
      return owner_.target().runner().run(request);
    }
    Result<void> spawn_detached(const platform::ProcessRequest& request) override {
      if (auto texts = services::toast_texts_of(request.arguments, request.extra_environment)) {
        owner_.toasts.push_back(*texts);
        return success();
      }
      return owner_.target().runner().spawn_detached(request);
    }

   private:
    ToastRecordingMachine& owner_;
  };

  Runner runner_;
};

class BackgroundWorld {
 public:
  BackgroundWorld() : machine(world.machine) { serve_latest(release_features()); }

  // The branch list names `latest` as production's latest version; the latest release is it.
  void serve_latest(const TestRelease& latest) {
    serve(branch_list_body("available", latest.version), latest_body(latest));
  }

  void serve(std::string branch_list, std::string latest) {
    std::vector<release_service::Route> routes = tracker::testing::release_routes(all_releases());
    release_service::ScriptedResponse list;
    list.body = std::move(branch_list);
    release_service::ScriptedResponse newest;
    newest.body = std::move(latest);
    routes.push_back({"/tracker/latest-version", {}, "platform=windows&branch=production", {list}});
    routes.push_back(
        {"/tracker/latest-version", {}, "branch=production&platform=windows", {newest}});
    for (release_service::Route& route : routes) {
      const bool listing = route.path == "/tracker/latest-version";
      const std::string key = route.path + (listing ? "?" + route.raw_query.value_or("") : "");
      if (auto found = replaced.find(key); found != replaced.end())
        route.responses = {found->second};
    }
    world.service().set_routes(std::move(routes));
  }

  // Answers in place of the usual ones, by path (the two listings by "path?query"); taken into
  // account by the next serve().
  std::map<std::string, release_service::ScriptedResponse> replaced;

  // Installs a release as the page would, with Euro Truck Simulator 2 chosen.
  void install(const TestRelease& release) {
    auto installed = world.install(release);
    ASSERT_TRUE(installed.ok()) << installed.error().full_text();
  }

  // The registry names `version` as installed and no installed manifest says otherwise.
  void claim_installed_version(std::string_view version) {
    tracker::testing::remove_file(
        machine, std::string(tracker::testing::kStateFolder) + "\\installed-manifest.json");
    tracker::testing::set_text(machine, platform::Hive::local_machine, tracker::kProductKey,
                               "InstalledVersion", version);
  }

  Result<void> run() { return run_background_update({machine, world.config, nullptr}); }
  void run_task() { background_update_task({machine, world.config, nullptr}); }

  std::string error_log() {
    return world.read(services::error_log_path(machine).text()).value_or("");
  }

  // Requests that fetched a release's manifest or files (of the build id given, or of any).
  std::size_t download_requests(std::string_view build_id = "") {
    std::size_t count = 0;
    for (const release_service::RecordedRequest& request : world.service().requests()) {
      const bool release_path = request.path.find("/windows/") != std::string::npos ||
                                request.path.ends_with("/manifest.json");
      if (release_path && request.path.starts_with("/" + std::string(build_id)))
        ++count;
    }
    return count;
  }

  // The paths any release may occupy, with what is there now.
  std::map<std::string, std::optional<std::string>> files_now(
      const std::vector<std::string>& plugin_folders = {std::string(kEts2Plugins)}) {
    std::map<std::string, std::optional<std::string>> found;
    for (const TestRelease& release : all_releases()) {
      for (const auto& [path, bytes] : InstallWorld::layout(release, plugin_folders))
        found[path] = world.read(path);
    }
    return found;
  }

  // The same paths as they are with exactly `release` installed.
  std::map<std::string, std::optional<std::string>> files_of(
      const TestRelease& release,
      const std::vector<std::string>& plugin_folders = {std::string(kEts2Plugins)}) {
    std::map<std::string, std::optional<std::string>> expected;
    for (const TestRelease& any : all_releases()) {
      for (const auto& [path, bytes] : InstallWorld::layout(any, plugin_folders))
        expected[path] = std::nullopt;
    }
    for (const auto& [path, bytes] : InstallWorld::layout(release, plugin_folders))
      expected[path] = bytes;
    return expected;
  }

  std::optional<std::string> installed() { return world.installed_metadata_json(); }
  static std::string metadata_of(const TestRelease& release) {
    return to_json(tracker::InstalledMetadata{release.version, "production", release.build_id})
        .dump();
  }

  std::optional<tracker::RollbackInfo> rollback_info() {
    auto info = tracker::get_rollback_info(machine, world.config);
    return info.ok() ? *info : std::nullopt;
  }
  std::optional<std::string> rollback_json() { return world.read(kRollbackJson); }

  InstallWorld world;
  ToastRecordingMachine machine;
};

}  // namespace rovendal::update::testing
