#pragma once

// A fresh emulated Windows machine per test, with helpers that seed files, folders, registry
// values and game folders through the machine itself, and a wrapper that swaps in a scripted
// process runner and a chosen running executable.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/machine_wrapper.h"
#include "support/temp_machine.h"
#include "tracker/games/supported_game.h"

namespace rovendal::tracker::testing {

// Drive C: comes with the machine; the tests also put games and libraries on D: to G:.
class TempMachine : public test_support::TempMachine {
 public:
  TempMachine() : test_support::TempMachine("tracker-test", "defg") {}
  const std::string& host_root() const { return root(); }
};

inline platform::WinPath win(std::string_view text) {
  return platform::WinPath(std::string(text));
}

inline void make_folder(platform::Machine& machine, std::string_view folder) {
  Result<void> made = machine.files().create_directories(win(folder));
  ASSERT_TRUE(made.ok()) << folder << ": " << made.error().full_text();
}

inline void write_file(platform::Machine& machine, std::string_view path,
                       std::string_view content) {
  const platform::WinPath file = win(path);
  if (std::optional<platform::WinPath> parent = file.parent())
    make_folder(machine, parent->text());
  Result<std::unique_ptr<platform::File>> opened =
      machine.files().open(file, platform::OpenMode::create_or_truncate);
  ASSERT_TRUE(opened.ok()) << path << ": " << opened.error().full_text();
  ASSERT_TRUE((*opened)->write_all(content).ok());
  ASSERT_TRUE((*opened)->close().ok());
}

inline void remove_file(platform::Machine& machine, std::string_view path) {
  ASSERT_TRUE(machine.files().remove_file(win(path)).ok()) << path;
}

// A game folder with the game's executable in "bin\win_x64".
inline void make_game_folder(platform::Machine& machine, std::string_view folder,
                             SupportedGame game) {
  write_file(machine,
             win(folder).join("bin").join("win_x64").join(game_facts(game).executable).text(),
             "MZ");
}

inline void set_text(platform::Machine& machine, platform::Hive hive, std::string_view key,
                     std::string_view name, std::string_view text,
                     platform::RegistryView view = platform::RegistryView::view64) {
  Result<void> set =
      machine.registry().set_value(hive, key, name, platform::RegistryValue::string(text), view);
  ASSERT_TRUE(set.ok()) << key << "\\" << name << ": " << set.error().full_text();
}

// The text of a registry value, or nothing when it is missing or not text.
inline std::optional<std::string> get_text(platform::Machine& machine, platform::Hive hive,
                                           std::string_view key, std::string_view name) {
  Result<platform::RegistryValue> value =
      machine.registry().get_value(hive, key, name, platform::RegistryView::view64);
  if (!value.ok())
    return std::nullopt;
  Result<std::string> text = value->as_text();
  if (!text.ok())
    return std::nullopt;
  return *text;
}

// A process runner that records each request and answers scripted outcomes in turn; with nothing
// scripted it answers exit code 0.
class ScriptedRunner final : public platform::ProcessRunner {
 public:
  void answer(Result<platform::ProcessOutcome> outcome) { answers_.push_back(std::move(outcome)); }
  void answer_exit(int exit_code, std::string standard_error = "") {
    answer(platform::ProcessOutcome{exit_code, "", std::move(standard_error)});
  }
  // Called as each request arrives, before it is answered.
  std::function<void(const platform::ProcessRequest&)> on_run;

  Result<platform::ProcessOutcome> run(const platform::ProcessRequest& request) override {
    requests.push_back(request);
    if (on_run)
      on_run(request);
    if (answers_.empty())
      return platform::ProcessOutcome{};
    Result<platform::ProcessOutcome> next = std::move(answers_.front());
    answers_.pop_front();
    return next;
  }
  Result<void> spawn_detached(const platform::ProcessRequest& request) override {
    requests.push_back(request);
    return success();
  }

  std::vector<platform::ProcessRequest> requests;

 private:
  std::deque<Result<platform::ProcessOutcome>> answers_;
};

// The emulated machine with a scripted runner (unless told to keep the machine's own) and, when
// set, a chosen running executable.
class ScriptedMachine final : public platform::MachineWrapper {
 public:
  explicit ScriptedMachine(platform::Machine& inner) : MachineWrapper(inner) {}

  platform::ProcessRunner& runner() override {
    return use_machine_runner ? MachineWrapper::runner() : scripted_runner;
  }
  Result<platform::WinPath> current_executable() override {
    if (executable)
      return *executable;
    return MachineWrapper::current_executable();
  }

  ScriptedRunner scripted_runner;
  bool use_machine_runner = false;  // run the emulated machine's own stand-ins instead
  std::optional<platform::WinPath> executable;
};

inline constexpr std::string_view kInstallerFolder = "C:\\Program Files\\Rovendal Installer";
inline constexpr std::string_view kInstallerExecutable =
    "C:\\Program Files\\Rovendal Installer\\rovendal-installer.exe";
inline constexpr std::string_view kStateFolder =
    "C:\\Program Files\\Rovendal Installer\\.rovendal-state";

// Makes `machine` run the installer that setup registered: the executable exists, the uninstall
// entry names its folder, and the machine reports it as the running executable.
inline void run_registered_installer(ScriptedMachine& machine) {
  write_file(machine, kInstallerExecutable, "MZ");
  set_text(machine, platform::Hive::local_machine,
           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovendal Installer",
           "InstallLocation", kInstallerFolder);
  machine.executable = win(kInstallerExecutable);
}

}  // namespace rovendal::tracker::testing
