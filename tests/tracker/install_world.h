/*
 * Builds a whole test machine for install tests. InstallWorld's constructor writes the installer
 * stub and its uninstall registry value, creates both game folders, registers only kEts2Folder
 * under an uninstall key, and starts loopback services whose routes release_routes builds from
 * release_a and release_b. Tests call install, which passes the shared InstallMachine and
 * NetworkConfig to install_release. They then inspect the result through read, exists,
 * installed_files and leftovers, and compare against expected_files. layout is the one mapping
 * from a TestRelease to concrete paths, so the found and expected maps share keys. RunningGame
 * spawns a process that games_running reports, for tests that need a game running.
 */
#pragma once

// A machine on which the tracker can be installed for real: a temporary machine root with the
// registered installer, two game folders known to Steam, and a loopback HTTPS release service
// publishing two releases, A and B, with files under "C:\Rovendal" and in the games' folders.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "files/path_rules.h"
#include "install_machine.h"
#include "loopback_fixture.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "release_service.h"
#include "support/machine_files.h"
#include "tracker/games/running_games.h"
#include "tracker/install/install_release.h"
#include "tracker/install/installed_release.h"
#include "tracker_machine.h"

namespace rovendal::tracker::testing {

// One file of a test release. name is both the served file name and the manifest filename.
// location is the install_location written to the manifest, either a fixed folder or one starting
// with %game_install_location%. bytes are served unchanged and hashed for the checksum.
struct ReleaseFile {
  std::string name;
  std::string location;
  std::string bytes;
};

// A published release. version and build_id go into the manifest and the install request, and
// build_id also forms the URL prefix under which the manifest and every file are served.
struct TestRelease {
  std::string version;
  std::string build_id;
  std::vector<ReleaseFile> files;
};

// The game folders InstallWorld creates. The plugin constants are their bin\win_x64 subfolders,
// which leftovers scans and callers pass to layout.
inline constexpr std::string_view kEts2Folder = "D:\\Games\\Euro Truck Simulator 2";
inline constexpr std::string_view kAtsFolder = "D:\\Games\\American Truck Simulator";
inline constexpr std::string_view kEts2Plugins = "D:\\Games\\Euro Truck Simulator 2\\bin\\win_x64";
inline constexpr std::string_view kAtsPlugins = "D:\\Games\\American Truck Simulator\\bin\\win_x64";

// Executable-like bytes that are not UTF-8, so nothing on the way may treat a release file as text.
inline std::string binary_bytes(std::string_view tail) {
  using namespace std::string_literals;
  // The s suffix makes a std::string of the literal's full length, so the embedded \x00 byte is
  // kept instead of ending the string there.
  return "MZ\x90\x00\x03\x00\xff\xfe"s + std::string(tail);
}

// Release A puts its input hook directly in the game install location and carries notes-a.txt,
// which release B lacks.
inline TestRelease release_a() {
  return {"1.0.0",
          "a1",
          {{"Rovendal.dll", "C:\\Rovendal\\bin", "plugin library of release A"},
           {"tracker.exe", "C:\\Rovendal\\bin", "tracker A"},
           {"rovendal_input.dll", "%game_install_location%", binary_bytes("input hook A")},
           {"notes-a.txt", "C:\\Rovendal\\data", "only release A has this file"}}};
}

// Release B changes the bytes of every file it shares with A, so sizes and checksums differ. It
// also moves the input hook under bin\win_x64 and adds extra-b.dat, which is not text.
inline TestRelease release_b() {
  return {"2.0.0",
          "b1",
          {{"Rovendal.dll", "C:\\Rovendal\\bin", "plugin library of release B, longer"},
           {"tracker.exe", "C:\\Rovendal\\bin", "tracker B"},
           {"rovendal_input.dll", "%game_install_location%\\bin\\win_x64",
            binary_bytes("input hook B!")},
           {"extra-b.dat", "C:\\Rovendal\\bin", binary_bytes("only release B has this one")}}};
}

// ordered_json keeps keys in insertion order. Each file entry carries the SHA-256 hex and byte
// size of its bytes. download_url is "{origin}/<build_id>/windows/", with {origin} written
// literally.
inline std::string manifest_body(const TestRelease& release) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const ReleaseFile& file : release.files) {
    files.push_back({{"filename", file.name},
                     {"checksum", sha256_hex(file.bytes)},
                     {"size", file.bytes.size()},
                     {"install_location", file.location}});
  }
  nlohmann::ordered_json manifest = {
      {"version", release.version},
      {"branch", "production"},
      {"build_id", release.build_id},
      {"changelog", nlohmann::ordered_json::array()},
      {"dependencies", nlohmann::ordered_json::array()},
      {"platforms",
       {{"windows",
         {{"download_url", "{origin}/" + release.build_id + "/windows/"}, {"files", files}}}}}};
  return manifest.dump();
}

// For each release, the manifest is served at /<build_id>/manifest.json and each file at
// /<build_id>/windows/<name>, matching download_url in manifest_body. Each route has one scripted
// response. A single install-locations document with an empty windows object is added for all
// releases.
inline std::vector<release_service::Route> release_routes(
    const std::vector<TestRelease>& releases) {
  std::vector<release_service::Route> routes;
  for (const TestRelease& release : releases) {
    release_service::ScriptedResponse manifest;
    manifest.body = manifest_body(release);
    routes.push_back({"/" + release.build_id + "/manifest.json", {}, std::nullopt, {manifest}});
    for (const ReleaseFile& file : release.files) {
      release_service::ScriptedResponse body;
      // Files are served as octet-stream. The manifest response keeps ScriptedResponse's default
      // content type.
      body.content_type = "application/octet-stream";
      body.body = file.bytes;
      routes.push_back(
          {"/" + release.build_id + "/windows/" + file.name, {}, std::nullopt, {body}});
    }
  }
  release_service::ScriptedResponse locations;
  locations.body = R"({"windows":{}})";
  routes.push_back({"/public/installer/install-locations.json", {}, std::nullopt, {locations}});
  return routes;
}

// A real process whose name is a game's executable ("sleep" started as "eurotrucks2.exe").
class RunningGame {
 public:
  // Spawns /bin/sleep 600 with argv[0] set to name, so the process shows under the game
  // executable's name. It then polls once a millisecond, up to 2000 times, until games_running
  // reports any game. A spawn failure only records a test failure.
  explicit RunningGame(platform::Machine& machine, std::string name = "eurotrucks2.exe") {
    char* argv[] = {name.data(), const_cast<char*>("600"), nullptr};
    if (posix_spawn(&pid_, "/bin/sleep", nullptr, nullptr, argv, environ) != 0)
      ADD_FAILURE() << "could not start " << name;
    // Until the new program image shows in the process list.
    for (int attempt = 0; attempt < 2000 && games_running(machine.processes()).empty(); ++attempt)
      usleep(1000);
  }
  // SIGKILL ends the sleep early, and waitpid reaps the child so no zombie is left behind.
  ~RunningGame() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // A copy would kill and reap the same pid twice.
  RunningGame(const RunningGame&) = delete;
  RunningGame& operator=(const RunningGame&) = delete;

 private:
  pid_t pid_ = 0;
};

class InstallWorld {
 public:
  // If the loopback services cannot be created, the constructor records a failure and returns
  // early. That leaves services_ null and config default, so service and ca_file must not be
  // called then.
  InstallWorld() : machine(temp_.machine()) {
    write_file(temp_.machine(), kInstallerExecutable, "MZ");
    set_text(temp_.machine(), platform::Hive::local_machine,
             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovendal Installer",
             "InstallLocation", kInstallerFolder);
    make_game_folder(temp_.machine(), kEts2Folder, SupportedGame::ets2);
    make_game_folder(temp_.machine(), kAtsFolder, SupportedGame::ats);
    set_text(temp_.machine(), platform::Hive::local_machine,
             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 227300",
             "InstallLocation", kEts2Folder);
    auto services = release_service::LoopbackServices::create();
    if (!services.ok()) {
      ADD_FAILURE() << services.error().full_text();
      return;
    }
    services_ = std::move(services).value();
    // Both releases are served at once, so one world can install A and then B against the same
    // service.
    auto started = services_->start({release_routes({release_a(), release_b()})});
    if (!started.ok())
      ADD_FAILURE() << started.error().full_text();
    config = services_->config();
  }

  const std::string& root() const { return temp_.host_root(); }
  platform::FileSystem& real_files() { return temp_.machine().files(); }
  release_service::ReleaseService& service() { return services_->primary(); }
  const std::string& ca_file() const { return services_->ca_file(); }

  // Defaults choose only the kEts2Folder game and no progress reporter. Passing nullopt for both
  // games installs with no game folder chosen.
  Result<InstalledMetadata> install(const TestRelease& release,
                                    std::optional<std::string> ets2 = std::string(kEts2Folder),
                                    std::optional<std::string> ats = std::nullopt,
                                    ProgressReporter progress = {}) {
    InstallEnvironment environment{machine, config, nullptr, std::move(progress), std::nullopt};
    return install_release(environment,
                           {release.version, "production", release.build_id, ets2, ats});
  }

  // Any read error, a missing file included, becomes nullopt, so callers cannot tell absence from
  // failure.
  std::optional<std::string> read(std::string_view path) {
    Result<std::string> content = test_support::read_machine_file(real_files(), win(path));
    if (!content.ok())
      return std::nullopt;
    return std::move(content).value();
  }

  // Overwrites a file directly (damage, planted content).
  void write_state_noise(std::string_view path, std::string_view bytes) {
    write_file(machine, path, bytes);
  }

  // Any metadata failure counts as absent.
  bool exists(std::string_view path) { return real_files().metadata(win(path), false).ok(); }

  // Compact JSON of the installed metadata, or nullopt when read_installed_metadata finds no
  // install.
  std::optional<std::string> installed_metadata_json() {
    auto installed = read_installed_metadata(machine, config);
    return installed ? std::optional<std::string>(to_json(*installed).dump()) : std::nullopt;
  }

  // Where each file of a release lives with the given game plugin folders.
  static std::map<std::string, std::string> layout(const TestRelease& release,
                                                   const std::vector<std::string>& plugin_folders) {
    std::map<std::string, std::string> files;
    for (const ReleaseFile& file : release.files) {
      // Any location starting with the token goes straight into each given plugin folder, and
      // whatever follows the token is ignored. For example, release B's rovendal_input.dll with
      // kEts2Plugins maps to kEts2Plugins + "\\rovendal_input.dll". With an empty folder list
      // these files drop out of the map.
      if (file.location.starts_with("%game_install_location%")) {
        for (const std::string& folder : plugin_folders)
          files[folder + "\\" + file.name] = file.bytes;
      } else {
        files[file.location + "\\" + file.name] = file.bytes;
      }
    }
    return files;
  }

  // Every path either release may occupy, with what is there now (none when nothing).
  std::map<std::string, std::optional<std::string>> installed_files(
      const std::vector<std::string>& plugin_folders) {
    // Covers both releases' layouts, so files left from the other release show up too. A path
    // present in both is one map key and is read once.
    std::map<std::string, std::optional<std::string>> found;
    for (const TestRelease& release : {release_a(), release_b()}) {
      for (const auto& [path, bytes] : layout(release, plugin_folders))
        found[path] = read(path);
    }
    return found;
  }

  // The paths of both releases as they would be with exactly `release` installed.
  std::map<std::string, std::optional<std::string>> expected_files(
      const std::optional<TestRelease>& release, const std::vector<std::string>& plugin_folders) {
    // Marks every path of both releases absent first, then overwrites with the chosen release's
    // bytes. With release_b, notes-a.txt stays nullopt and Rovendal.dll holds B's bytes. A nullopt
    // release expects nothing at all.
    std::map<std::string, std::optional<std::string>> expected;
    for (const TestRelease& any : {release_a(), release_b()}) {
      for (const auto& [path, bytes] : layout(any, plugin_folders))
        expected[path] = std::nullopt;
    }
    if (release) {
      for (const auto& [path, bytes] : layout(*release, plugin_folders))
        expected[path] = bytes;
    }
    return expected;
  }

  // Names left behind in the folders a change works in: batch, stage and snapshot folders, the
  // change record and transaction side files.
  std::vector<std::string> leftovers() {
    // Scans the state folder, its downloads subfolder, both fixed install folders and both plugin
    // folders. Folders that cannot be listed, such as absent ones, are skipped. Prefix matches
    // catch batch and rollback names, and substring matches catch stage and backup markers
    // anywhere in a name.
    std::vector<std::string> found;
    const std::string state(kStateFolder);
    for (const std::string& folder :
         {state, state + "\\downloads", std::string("C:\\Rovendal\\bin"),
          std::string("C:\\Rovendal\\data"), std::string(kEts2Plugins), std::string(kAtsPlugins)}) {
      auto names = real_files().list_directory(win(folder));
      if (!names.ok())
        continue;
      for (const std::string& name : *names) {
        if (name.starts_with("batch-") || name.starts_with(".rollback-stage-") ||
            name.starts_with(".rollback-previous-") || name == "pending-change.json" ||
            name.find(".rovendal-stage-") != std::string::npos ||
            name.find(".rovendal-backup-") != std::string::npos)
          found.push_back(folder + "\\" + name);
      }
    }
    return found;
  }

 private:
  // Holds the temporary machine root. It must outlive machine, which is built from it.
  TempMachine temp_;
  std::unique_ptr<release_service::LoopbackServices> services_;

 public:
  // Declared after temp_, so temp_ is already constructed when the initializer list builds machine
  // from temp_.machine(). Moving these above the private members would read an unconstructed
  // TempMachine.
  InstallMachine machine;
  NetworkConfig config;
};

}  // namespace rovendal::tracker::testing
