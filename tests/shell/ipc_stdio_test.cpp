// Drives the real rovendal-installer --ipc-stdio as a child process.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/command_table.h"
#include "support/child_process.h"
#include "support/ipc_stdio_session.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::shell {
namespace {

class IpcStdioTest : public test_support::MachineFixture {
 protected:
  std::vector<nlohmann::json> run_lines(const std::string& input) {
    // The release commands fail fast: nothing listens on port 1.
    const std::map<std::string, std::string> environment{
        {"ROVENDAL_MACHINE_ROOT", root()},
        test_support::own_processes_only(),
        {"ROVENDAL_RELEASE_SERVICE_URL", "https://127.0.0.1:1"},
        {"ROVENDAL_FILE_STORE_URL", "https://127.0.0.1:1"},
        {"ROVENDAL_RELEASE_STORE_URL", "https://127.0.0.1:1"},
        // A Steam sign-in that no browser answers ends at once.
        {"ROVENDAL_STEAM_OPENID_URL", "https://127.0.0.1:1"},
        {"ROVENDAL_STEAM_SIGN_IN_TIMEOUT_MS", "1"},
        {"BROWSER", "/bin/true"}};
    test_support::IpcStdioSession session(environment);
    std::istringstream in(input);
    for (std::string line; std::getline(in, line);)
      session.send_line(line);
    EXPECT_EQ(session.finish(), 0) << session.standard_error();
    std::vector<nlohmann::json> lines;
    for (const std::string& line : session.output_lines()) {
      lines.push_back(nlohmann::json::parse(line, nullptr, false));
      EXPECT_FALSE(lines.back().is_discarded()) << line;
    }
    return lines;
  }
};

// What the page gets for each command called with no arguments in this build: a reply, or a
// rejection that is a text (an object with code and message for the two release commands).
TEST_F(IpcStdioTest, EveryCommandIsAnsweredOnceAtTheEndOfInput) {
  std::string input;
  int id = 0;
  std::map<int, std::string> names;
  for (const CommandEntry& entry : command_table()) {
    names[++id] = std::string(entry.name);
    // fetch_manifest gets its one required argument so that its body answers.
    const nlohmann::json args = entry.name == "fetch_manifest"
                                    ? nlohmann::json{{"branch", "production"}}
                                    : nlohmann::json::object();
    input += nlohmann::json{{"id", id}, {"cmd", entry.name}, {"args", args}}.dump() + "\n";
  }
  const std::vector<nlohmann::json> lines = run_lines(input);
  std::map<int, nlohmann::json> answers;
  for (const nlohmann::json& line : lines) {
    if (line.contains("event"))
      continue;  // the Steam sign-in announces its address before it answers
    ASSERT_TRUE(line.contains("id")) << line;
    const int answered = line["id"].get<int>();
    EXPECT_EQ(answers.count(answered), 0u) << "answered twice: " << names[answered];
    answers[answered] = line;
  }
  ASSERT_EQ(answers.size(), names.size());
  for (const auto& [call, answer] : answers) {
    const std::string& name = names[call];
    SCOPED_TRACE(name);
    ASSERT_TRUE(answer.contains("ok") != answer.contains("err")) << answer;
    if (!answer.contains("err"))
      continue;
    const nlohmann::json& err = answer["err"];
    if (name == "fetch_branches" || name == "fetch_manifest") {
      ASSERT_TRUE(err.is_object()) << err;
      EXPECT_TRUE(err.contains("code") && err.contains("message")) << err;
    } else {
      ASSERT_TRUE(err.is_string()) << err;
      EXPECT_FALSE(err.get<std::string>().empty());
    }
  }
  EXPECT_EQ(answers[1]["ok"],
            nlohmann::json::parse(
                R"({"auto_update":true,"run_on_startup":true,"minimise_on_startup":false})"));
}

TEST_F(IpcStdioTest, RepliesKeepIdsAndUnknownOrMalformedLinesAreRejected) {
  const std::vector<nlohmann::json> lines = run_lines(
      "{\"id\":\"a\",\"cmd\":\"get_installer_version\"}\n"
      "{\"id\":7,\"cmd\":\"Get_installer_version\",\"args\":{}}\n"
      "\n"
      "not json\n"
      "{\"id\":8,\"cmd\":\"set_auto_update\",\"args\":{\"enabled\":\"yes\"}}\n"
      "{\"id\":9}\n");
  ASSERT_EQ(lines.size(), 5u);
  std::map<std::string, nlohmann::json> by_id;
  for (const nlohmann::json& line : lines)
    by_id[line["id"].dump()] = line;
  EXPECT_EQ(by_id["\"a\""]["ok"], "1.2.2");
  EXPECT_EQ(by_id["7"]["err"], "Command Get_installer_version not found");
  EXPECT_EQ(by_id["8"]["err"],
            "invalid args `enabled` for command `set_auto_update`: invalid type: string \"yes\", "
            "expected a boolean");
  EXPECT_TRUE(by_id["9"]["err"].is_string());
  EXPECT_TRUE(by_id["null"]["err"].is_string());
}

TEST_F(IpcStdioTest, CommandsSeeTheMachineOfTheRoot) {
  const std::vector<nlohmann::json> lines = run_lines(
      "{\"id\":1,\"cmd\":\"set_minimise_on_startup\",\"args\":{\"enabled\":true}}\n"
      "{\"id\":2,\"cmd\":\"get_settings\",\"args\":{}}\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"id":1,"ok":null})"));
  EXPECT_EQ(lines[1]["ok"]["minimise_on_startup"], true);
  // Stored in the machine's registry, so a later run sees it too.
  const std::vector<nlohmann::json> again =
      run_lines("{\"id\":3,\"cmd\":\"get_settings\",\"args\":{}}\n");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["ok"]["minimise_on_startup"], true);
}

// What the page hears about an entry at the operation lock's name: an empty folder is taken away
// and the job deletion goes on; a folder with something in it stays whole and is named in the
// refusal.
TEST_F(IpcStdioTest, AFolderAtTheLockFilesNameIsTakenAwayWhenEmptyAndNamedOtherwise) {
  const std::string lock = "C:\\ProgramData\\RovendalInstaller\\update.lock";
  const std::string call = "{\"id\":1,\"cmd\":\"delete_stored_job_data\",\"args\":{}}\n";
  std::filesystem::create_directories(host(lock));
  const std::vector<nlohmann::json> taken = run_lines(call);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0], nlohmann::json::parse(R"({"id":1,"ok":0})"));
  EXPECT_FALSE(std::filesystem::exists(host(lock)));

  std::filesystem::create_directories(host(lock));
  std::ofstream(host(lock) + "/note.txt") << "mine";
  const std::vector<nlohmann::json> refused = run_lines(call);
  ASSERT_EQ(refused.size(), 1u);
  ASSERT_TRUE(refused[0]["err"].is_string()) << refused[0];
  EXPECT_TRUE(refused[0]["err"].get<std::string>().starts_with(
      "Could not take the operation lock " + lock +
      ": a folder that is not empty stands at its name (logged to "))
      << refused[0];
  EXPECT_EQ(read_host_file(host(lock) + "/note.txt"), "mine");
}

}  // namespace
}  // namespace rovendal::shell
