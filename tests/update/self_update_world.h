#pragma once

// The Manager's own update end to end: a seeded machine whose registered Manager is a small
// launcher of the real program, a loopback release store publishing an update index and a setup
// program signed at run time, and the real program run over its stdio command channel.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "files/operation_lock.h"
#include "loopback_fixture.h"
#include "platform/emulated_machine.h"
#include "platform/emulated_paths.h"
#include "services/error_log.h"
#include "support/child_process.h"
#include "support/ipc_stdio_session.h"
#include "update/code_signing.h"

namespace rovendal::update::testing {

inline constexpr const char* kManagerFolder = "C:\\Program Files\\Rovendal Manager";
inline constexpr const char* kManagerExe =
    "C:\\Program Files\\Rovendal Manager\\rovendal-installer.exe";
inline constexpr const char* kStateFolder = "C:\\Program Files\\Rovendal Manager\\.rovendal-state";
inline constexpr const char* kSetupName = "Rovendal.Installer_1.3.0_x64-setup.exe";
inline constexpr const char* kIndexPath = "/public/installer/latest.json";
inline constexpr const char* kSetupPath =
    "/public/installer/windows/1.3.0/x64/Rovendal.Installer_1.3.0_x64-setup.exe";
inline constexpr const char* kMakerSubject =
    "/C=GB/O=Kestrane Technologies Limited/CN=Kestrane Technologies Limited";
inline constexpr const char* kMakerSigner =
    "CN=Kestrane Technologies Limited, O=Kestrane Technologies Limited, C=GB";

// What the setup stand-in does when it runs: install (raise the launcher's version, exit 0), fail
// (exit 1) or end well without installing anything.
enum class SetupBehaviour { install, fail, end_without_installing };

inline std::string index_json(const std::string& setup_bytes,
                              const std::string& url_path = kSetupPath) {
  nlohmann::ordered_json x64 = {{"filename", kSetupName},
                                {"url", "{origin}" + url_path},
                                {"size", setup_bytes.size()},
                                {"sha256", sha256_hex(setup_bytes)}};
  nlohmann::ordered_json index = {{"version", "1.3.0"},
                                  {"released_at", "2026-12-01T10:00:00Z"},
                                  {"platforms", {{"windows", {{"x64", x64}}}}}};
  return index.dump();
}

inline release_service::ScriptedResponse answer(std::string body,
                                                std::string type = "application/json") {
  release_service::ScriptedResponse response;
  response.body = std::move(body);
  response.content_type = std::move(type);
  return response;
}

inline std::vector<release_service::Route> store_routes(const std::string& index,
                                                        const std::string& setup_bytes) {
  return {{kIndexPath, {}, std::nullopt, {answer(index)}},
          {kSetupPath, {}, std::nullopt, {answer(setup_bytes, "application/octet-stream")}}};
}

class SelfUpdateWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "rovendal-self-update-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    root_ = folder_ + "/machine";
    signing_ = std::make_unique<CodeSigning>(folder_ + "/signing");
    ASSERT_NO_FATAL_FAILURE(signing_->make_root("trusted"));
    ASSERT_NO_FATAL_FAILURE(signing_->make_signer("maker", "trusted", kMakerSubject));
    setup_bytes_ = signing_->sign(small_pe_file(), "maker");
    ASSERT_FALSE(setup_bytes_.empty());

    auto services = release_service::LoopbackServices::create();
    ASSERT_TRUE(services.ok()) << services.error().full_text();
    services_ = std::move(services).value();
    auto started = services_->start({store_routes(index_json(setup_bytes_), setup_bytes_)});
    ASSERT_TRUE(started.ok()) << started.error().full_text();
    service_ = *started;

    auto machine = platform::open_emulated_windows(root_);
    ASSERT_TRUE(machine.ok()) << machine.error().full_text();
    machine_ = std::move(machine).value();
    ASSERT_NO_FATAL_FAILURE(seed_registered_manager());
    set_setup_behaviour(SetupBehaviour::install);
  }

  void TearDown() override {
    machine_.reset();
    services_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The registered Manager: a launcher of the real program at version 1.2.2 that notes each run
  // (its arguments and exit code) in the marker file once the program has ended.
  void seed_registered_manager() {
    ASSERT_TRUE(machine_->registry()
                    .set_value(platform::Hive::local_machine,
                               "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovendal "
                               "Installer",
                               "InstallLocation", platform::RegistryValue::string(kManagerFolder),
                               platform::RegistryView::view64)
                    .ok());
    launcher_ = host(kManagerExe);
    std::filesystem::create_directories(std::filesystem::path(launcher_).parent_path());
    write_bytes(launcher_, "#!/bin/sh\nROVENDAL_INSTALLER_VERSION='1.2.2' '" +
                               std::string(ROVENDAL_INSTALLER_PATH) +
                               "' \"$@\" </dev/null >/dev/null 2>&1\necho \"$* exit=$?\" >> '" +
                               marker() + "'\n");
    chmod(launcher_.c_str(), 0755);
    const std::string setup = folder_ + "/setup-stand-in.sh";
    write_bytes(setup,
                "#!/bin/sh\n"
                "echo \"$* root=${ROVENDAL_MACHINE_ROOT:+set}\" >> '" +
                    folder_ +
                    "/setup-runs'\n"
                    "case \"$(cat '" +
                    folder_ +
                    "/setup-behaviour')\" in\n"
                    "  install) sed -i \"s/VERSION='1.2.2'/VERSION='1.3.0'/\" '" +
                    launcher_ +
                    "'; exit 0;;\n"
                    "  keep) exit 0;;\n"
                    "  *) exit 1;;\n"
                    "esac\n");
    chmod(setup.c_str(), 0755);
  }

  void set_setup_behaviour(SetupBehaviour behaviour) {
    write_bytes(folder_ + "/setup-behaviour", behaviour == SetupBehaviour::install ? "install"
                                              : behaviour == SetupBehaviour::fail  ? "fail"
                                                                                   : "keep");
  }

  std::map<std::string, std::string> environment() const {
    const NetworkConfig config = services_->config();
    return {{"ROVENDAL_MACHINE_ROOT", root_},
            test_support::own_processes_only(),
            {"ROVENDAL_SELF_EXE", kManagerExe},
            {"ROVENDAL_RELEASE_SERVICE_URL", config.release_service_url},
            {"ROVENDAL_FILE_STORE_URL", config.file_store_url},
            {"ROVENDAL_RELEASE_STORE_URL", config.release_store_url},
            {"ROVENDAL_CA_FILE", services_->ca_file()},
            {"ROVENDAL_CODESIGN_ROOTS", signing_->path("trusted.pem")},
            {"ROVENDAL_EXPECTED_SIGNER", kMakerSigner},
            {"ROVENDAL_INSTALLER_VERSION", "1.2.2"},
            {"ROVENDAL_SETUP_STAND_IN", folder_ + "/setup-stand-in.sh"},
            {"ROVENDAL_CRASH_AT", ""}};
  }

  // What one run of the program did: its exit code, its replies by id ("ok" or "err" member) and
  // what it wrote.
  struct Session {
    int exit_code = -1;
    std::map<int, nlohmann::json> replies;
    std::string output;
    bool timed_out = false;  // ended by the session's bound (the test has failed then)
  };

  // Runs the program over its command channel, one command per line with ids from 1, to the end of
  // its input. A program still running after `bound` is ended: a program stuck on a planted entry
  // then fails the test instead of holding it up.
  Session run_commands(const std::vector<std::string>& commands,
                       const std::map<std::string, std::string>& extra = {},
                       std::chrono::milliseconds bound = test_support::IpcStdioSession::kBound) {
    test_support::IpcStdioSession program(with(extra));
    for (std::size_t i = 0; i < commands.size(); ++i)
      program.send(static_cast<int>(i + 1), commands[i]);
    const std::optional<int> exit_code = program.finish(bound);
    Session session;
    session.timed_out = !exit_code;
    session.exit_code = exit_code.value_or(-1);
    session.replies = program.replies();
    for (const std::string& line : program.output_lines())
      session.output += line + "\n";
    session.output += program.standard_error();
    return session;
  }

  // Runs the program in a start-up mode (`arguments`), ending it when it has not ended within a
  // bound far above any normal run.
  Session run_bounded(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& extra = {}) {
    constexpr int kBoundSeconds = 30;
    std::vector<std::string> wrapped = {"-k", "5", std::to_string(kBoundSeconds),
                                        ROVENDAL_INSTALLER_PATH};
    wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
    const std::string scratch = folder_ + "/session";
    std::filesystem::create_directories(scratch);
    const test_support::ChildOutcome outcome =
        test_support::run_program("/usr/bin/timeout", wrapped, with(extra), "", scratch);
    Session session;
    session.exit_code = outcome.exit_code;
    session.output = outcome.standard_output + outcome.standard_error;
    // timeout's own codes for a program it had to end (124) or kill (137).
    session.timed_out = session.exit_code == 124 || session.exit_code == 137;
    return session;
  }

  // The world's environment with `extra` on top.
  std::map<std::string, std::string> with(const std::map<std::string, std::string>& extra) const {
    std::map<std::string, std::string> variables = environment();
    for (const auto& [name, value] : extra)
      variables[name] = value;
    return variables;
  }

  // One command in a fresh process: its reply ({"ok": ..} or {"err": ..}).
  nlohmann::json call(const std::string& command, std::map<std::string, std::string> extra = {}) {
    Session session = run_commands({command}, std::move(extra));
    EXPECT_EQ(session.replies.count(1), 1u) << session.output;
    return session.replies.count(1) ? session.replies[1] : nlohmann::json();
  }

  // The launcher's notes of its runs, once `count` runs have ended (the hand-over starts the
  // Manager detached; a generous bound, not a timing assertion).
  std::string wait_for_restarts(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    for (;;) {
      const std::string notes = read_bytes(marker());
      if (static_cast<std::size_t>(std::count(notes.begin(), notes.end(), '\n')) >= count ||
          std::chrono::steady_clock::now() > deadline) {
        return notes;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  std::string host(const std::string& windows_path) const {
    auto mapped = platform::EmulatedPaths(root_).to_host(platform::WinPath(windows_path));
    return mapped.ok() ? *mapped : std::string();
  }
  bool exists(const std::string& windows_path) const {
    return std::filesystem::exists(std::filesystem::symlink_status(host(windows_path)));
  }
  std::string pending_record() const {
    return std::string(kStateFolder) + "\\pending-installer-update.json";
  }
  std::string staged_setup() const {
    return std::string(kStateFolder) + "\\installer-update\\1.3.0\\" + kSetupName;
  }
  std::string error_log() { return read_bytes(host(services::error_log_path(*machine_).text())); }
  std::string command_log() const { return read_bytes(root_ + "/runner/commands.jsonl"); }
  std::vector<nlohmann::json> command_records() const {
    std::vector<nlohmann::json> records;
    std::istringstream lines(command_log());
    for (std::string line; std::getline(lines, line);)
      records.push_back(nlohmann::json::parse(line));
    return records;
  }
  std::string marker() const { return folder_ + "/manager-runs"; }
  std::string origin() const { return service_->origin(); }

  std::string folder_;
  std::string root_;
  std::string launcher_;
  std::string setup_bytes_;
  std::unique_ptr<CodeSigning> signing_;
  std::unique_ptr<release_service::LoopbackServices> services_;
  release_service::ReleaseService* service_ = nullptr;
  std::unique_ptr<platform::EmulatedMachine> machine_;
};

// The error text of a reply, without the error log reference that log_error appends.
inline std::string refusal(const nlohmann::json& reply) {
  if (!reply.contains("err") || !reply["err"].is_string())
    return "(no refusal: " + reply.dump() + ")";
  const std::string text = reply["err"].get<std::string>();
  const std::size_t logged = text.rfind(" (logged to ");
  return logged == std::string::npos ? text : text.substr(0, logged);
}

}  // namespace rovendal::update::testing
