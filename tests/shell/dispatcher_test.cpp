#include "shell/dispatcher.h"

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tasks.h"
#include "services/error_log.h"
#include "shell/command_table.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::shell {
namespace {

// emit takes the lock, so emits from different threads append one at a time.
class RecordingEvents final : public services::EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string(event) + " " + payload_json);
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Records each exit code asked for. show_window does nothing.
class RecordingControl final : public AppControl {
 public:
  void request_exit(int code) override { exit_codes_.push_back(code); }
  void show_window() override {}
  std::vector<int> exit_codes_;
};

class DispatcherTest : public test_support::MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    // The runtime is created with default options. If creation fails, the test stops here.
    auto runtime = ThreadPoolRuntime::create({});
    ASSERT_TRUE(runtime.ok());
    runtime_ = std::move(runtime).value();
    context_.machine = &machine();
    context_.network = &network_;
    context_.tasks = runtime_.get();
    context_.critical_sections = &critical_sections_;
    context_.steam_sign_in = &sign_in_;
    // Each request is recorded, and each one succeeds unless a test replaces this callback.
    context_.set_startup_registration = [this](bool register_task) -> Result<void> {
      registrations_.push_back(register_task);
      return success();
    };
  }
  void TearDown() override {
    // The dispatcher was built from context_, whose tasks pointer is the runtime, so the
    // dispatcher is reset before the runtime.
    dispatcher_.reset();
    runtime_.reset();
    MachineFixture::TearDown();
  }

  Dispatcher& dispatcher() {
    // It is created on first use, so a test can still change context_ (open_url,
    // set_startup_registration) before its first call.
    if (!dispatcher_)
      dispatcher_ = std::make_unique<Dispatcher>(context_, events_, control_);
    return *dispatcher_;
  }

  // The promise is captured by reference, which is fine here because future.get() waits for the
  // callback. Args default to an empty JSON object.
  CommandReply call(const std::string& name, const std::string& args = "{}") {
    std::promise<CommandReply> answer;
    auto future = answer.get_future();
    dispatcher().dispatch(name, args,
                          [&answer](CommandReply reply) { answer.set_value(std::move(reply)); });
    return future.get();
  }

  NetworkConfig network_ = compiled_in_network_config();
  CommandContext context_;
  std::unique_ptr<ThreadPoolRuntime> runtime_;
  CriticalSections critical_sections_;
  steam::SignInState sign_in_;
  RecordingEvents events_;
  RecordingControl control_;
  std::vector<bool> registrations_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

// Looking up each entry by its name must return that same entry, so a repeated name would make the
// later entry fail.
TEST_F(DispatcherTest, TableHoldsTheThirtySixCommandsWithSevenTasks) {
  std::size_t tasks = 0;
  for (const CommandEntry& entry : command_table()) {
    if (entry.runs == CommandRuns::as_task)
      ++tasks;
    EXPECT_EQ(find_command(entry.name), &entry);
  }
  EXPECT_EQ(command_table().size(), 36u);
  EXPECT_EQ(tasks, 7u);
}

// Names differing only by case, surrounding spaces, one missing letter, a plugin-style name or
// nothing at all are all rejected. The reply is the message as a JSON string, with the name
// exactly as sent.
TEST_F(DispatcherTest, UnknownNamesAreRejectedWithTheNameAsSent) {
  for (const std::string name : {"Get_settings", " get_settings", "get_settings ", "get_setting",
                                 "plugin:window|show", ""}) {
    const CommandReply reply = call(name);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, nlohmann::json("Command " + name + " not found").dump()) << name;
  }
}

// One argument case: the command, the raw args text and the rejection expected for them.
struct ArgumentCase {
  std::string command;
  std::string args;
  std::string rejection;  // the rejection text
};

// Every rejection reads "invalid args `key` for command `name`: reason". A JSON array counts as a
// missing key, and text that isn't JSON is reported as a bytes payload. When several keys are
// wrong, the first missing one in reading order is named.
TEST_F(DispatcherTest, ArgumentErrorsNameKeyCommandAndReason) {
  const ArgumentCase cases[] = {
      {"set_auto_update", "{}",
       "invalid args `enabled` for command `set_auto_update`: command set_auto_update missing "
       "required key enabled"},
      {"set_auto_update", R"({"enabled":"true"})",
       "invalid args `enabled` for command `set_auto_update`: invalid type: string \"true\", "
       "expected a boolean"},
      {"set_auto_update", R"({"enabled":1})",
       "invalid args `enabled` for command `set_auto_update`: invalid type: integer `1`, expected "
       "a boolean"},
      {"set_run_on_startup", R"({"enabled":null})",
       "invalid args `enabled` for command `set_run_on_startup`: invalid type: null, expected a "
       "boolean"},
      {"set_minimise_on_startup", "[true]",
       "invalid args `enabled` for command `set_minimise_on_startup`: command "
       "set_minimise_on_startup missing required key enabled"},
      {"set_auto_update", "enabled=true",
       "invalid args `enabled` for command `set_auto_update`: command set_auto_update expected a "
       "value for key enabled but the IPC call used a bytes payload"},
      // The first missing key in reading order.
      {"set_tracker_feature", R"({"gameId":"ets2"})",
       "invalid args `feature` for command `set_tracker_feature`: command set_tracker_feature "
       "missing required key feature"},
      {"set_game_log_path", R"({"path":"C:\\x","gameId":false})",
       "invalid args `gameId` for command `set_game_log_path`: invalid type: boolean `false`, "
       "expected a string"},
      {"fetch_manifest", R"({"branch":5})",
       "invalid args `branch` for command `fetch_manifest`: invalid type: integer `5`, expected a "
       "string"},
      // Answered from the task.
      {"install", R"({"branch":"production"})",
       "invalid args `version` for command `install`: command install missing required key "
       "version"},
      {"uninstall", R"({"ets2Path":"C:\\Games","atsPath":["C:\\x"]})",
       "invalid args `atsPath` for command `uninstall`: invalid type: sequence, expected a string"},
      {"get_game_compatibility", R"({"ets2Path":{}})",
       "invalid args `ets2Path` for command `get_game_compatibility`: invalid type: map, expected "
       "a string"},
      {"create_diagnostic_package", R"({"destination":"C:\\x.zip","continueWithStaleLogs":"no"})",
       "invalid args `continueWithStaleLogs` for command `create_diagnostic_package`: invalid "
       "type: string \"no\", expected a boolean"},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args);
    const CommandReply reply = call(c.command, c.args);
    EXPECT_FALSE(reply.ok);
    // The rejection is compared as its compact JSON string form.
    EXPECT_EQ(reply.json, nlohmann::json(c.rejection).dump());
  }
  // No argument error touched the registry.
  EXPECT_TRUE(registrations_.empty());
}

// For uninstall, missing, null and empty paths are all accepted, and so are unknown keys. Any
// failure comes from the command body, not from argument reading.
TEST_F(DispatcherTest, OptionalTextsAcceptMissingNullAndEmptyAndExtraKeysAreIgnored) {
  for (const std::string args : {"{}", R"({"ets2Path":null,"atsPath":null})", R"({"ets2Path":""})",
                                 R"({"ets2Path":"C:\\G","unknown":[1,2]})"}) {
    const CommandReply reply = call("uninstall", args);
    // Past argument reading: the body's own answer, not an argument error.
    EXPECT_EQ(reply.json.find("invalid args"), std::string::npos) << args;
  }
  // An unknown key next to a valid one is ignored, and the setter replies JSON null.
  const CommandReply reply = call("set_minimise_on_startup", R"({"enabled":true,"extra":"x"})");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, "null");
}

// These replies don't depend on the arguments. Even a payload that isn't JSON gets the same
// platform object.
TEST_F(DispatcherTest, ConstantRepliesAreExactCompactJson) {
  const std::string platform =
      R"({"os":"windows","api_platform":"windows","display_name":"Windows",)"
      R"("architecture":"x86_64","distribution":null,"is_steamos":false,"is_steam_deck":false,)"
      R"("background_updates":"scheduled-task","close_to_tray":true,)"
      R"("game_log_location":"your Windows Documents folder","installer_self_update":true})";
  EXPECT_EQ(call("get_platform_info").json, platform);
  EXPECT_EQ(call("get_platform_info", "not json at all").json, platform);
  EXPECT_EQ(call("get_installer_version").json, "\"1.2.2\"");
  EXPECT_EQ(call("get_rollback_info").json, "null");
  EXPECT_EQ(call("get_settings").json,
            R"({"auto_update":true,"run_on_startup":true,"minimise_on_startup":false})");
}

// No call waits for the previous reply, yet get_settings sees both writes. Turning auto update off
// also leaves run_on_startup false and asks once for unregistration.
TEST_F(DispatcherTest, AtOnceCommandsRunInCallOrder) {
  // Dispatched without waiting: the read must see both writes before it.
  std::promise<CommandReply> last;
  dispatcher().dispatch("set_minimise_on_startup", R"({"enabled":true})", [](CommandReply) {});
  dispatcher().dispatch("set_auto_update", R"({"enabled":false})", [](CommandReply) {});
  dispatcher().dispatch("get_settings", "{}",
                        [&last](CommandReply reply) { last.set_value(std::move(reply)); });
  EXPECT_EQ(last.get_future().get().json,
            R"({"auto_update":false,"run_on_startup":false,"minimise_on_startup":false})");
  EXPECT_EQ(registrations_, std::vector<bool>{false});
}

TEST_F(DispatcherTest, SettingsFailuresAnswerTheBareText) {
  // The failure carries a cause, but the reply holds only the outer message.
  context_.set_startup_registration = [](bool) -> Result<void> {
    return Error("Failed to create the Rovendal startup task").caused_by(Error("exit code 1"));
  };
  const CommandReply reply = call("set_run_on_startup", R"({"enabled":true})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, "\"Failed to create the Rovendal startup task\"");
}

// A waiter taken before the call is woken. One taken afterwards stays unwoken.
TEST_F(DispatcherTest, CancelSteamConnectWakesOnlyThoseWaitingNow) {
  auto waiting = sign_in_.cancel_waiter();
  EXPECT_EQ(call("cancel_steam_connect").json, "null");
  EXPECT_TRUE(waiting.woken());
  auto later = sign_in_.cancel_waiter();
  EXPECT_FALSE(later.woken());
}

// With no pending sign-in URL the call fails, and the error log file isn't even created.
TEST_F(DispatcherTest, ReopenSteamSignInWithoutSignInLogsNothing) {
  const CommandReply reply = call("reopen_steam_sign_in");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, "\"No Steam sign-in is in progress\"");
  auto log = machine().files().metadata(services::error_log_path(machine()), true);
  EXPECT_FALSE(log.ok());
}

// When opening the URL fails, the reply points to the error log, and the log gets an "open Steam
// sign-in" entry.
TEST_F(DispatcherTest, ReopenSteamSignInLogsAFailedOpener) {
  sign_in_.set_pending_sign_in_url("https://example/login");
  context_.open_url = [](const std::string&) -> Result<void> { return Error("no browser"); };
  const CommandReply reply = call("reopen_steam_sign_in");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, nlohmann::json("no browser (logged to " +
                                       services::error_log_path(machine()).text() + ")")
                            .dump());
  EXPECT_NE(read_host_file(host(services::error_log_path(machine()).text()))
                .find("] open Steam sign-in: no browser\n"),
            std::string::npos);
}

}  // namespace
}  // namespace rovendal::shell
