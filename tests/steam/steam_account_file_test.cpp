/*
 * Checks the Steam account file that save_steam_connection writes and load_steam_connection and
 * get_steam_connection read, on a temporary machine from MachineFixture. Each test works on the
 * file's host location: it writes raw bytes there, or swaps the file for links, folders and pipes,
 * and then checks what loading and saving do. The tests cover the exact saved text, which stored
 * forms load, refusal of a linked settings folder, behaviour without APPDATA, and
 * disconnect_steam's removal with its single logged failure.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "services/error_log.h"
#include "steam/steam_account_file.h"
#include "steam/steam_commands.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::steam {
namespace {

// A seventeen-digit id in the form the loader accepts. The cases below show that sixteen or
// eighteen digits, or a letter among them, make the whole file unreadable.
constexpr const char* kId = "76561197960287930";

class SteamAccountFileTest : public test_support::MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    // The path is kept twice: in Windows form for comparing with messages, and, through host(), as
    // the location std::filesystem uses in the tests.
    path_ = *steam_account_path(machine());
    host_path_ = host(path_.text());
  }
  // Binary mode writes the bytes unchanged. Creating the folder first lets a test place a file
  // before anything has been saved.
  void write_file(const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(host_path_).parent_path());
    std::ofstream(host_path_, std::ios::binary) << bytes;
  }
  std::string log_text() {
    return read_host_file(host(services::error_log_path(machine()).text()));
  }

  platform::WinPath path_;
  std::string host_path_;
};

// Wraps a comma-separated member list in braces, so each case below shows only the members that
// differ.
std::string stored(const std::string& members) {
  return "{" + members + "}";
}

TEST_F(SteamAccountFileTest, SavedFileHasTheWrittenFormAndReadsBackEqual) {
  EXPECT_EQ(path_.text(),
            *machine().environment().get("APPDATA") + "\\Rovendal\\steam-account.json");
  // The name mixes a non-ASCII letter, quotes and a newline. The expected text shows the quotes
  // and newline escaped, while ë stays as raw UTF-8 bytes.
  const SteamConnection named{kId, "Tëst \"quoted\"\n", 1'700'000'000};
  ASSERT_TRUE(save_steam_connection(machine(), named).ok());
  // The saved form uses a two-space indent, this member order with schema_version first, and a
  // single trailing newline.
  EXPECT_EQ(read_host_file(host_path_),
            "{\n  \"schema_version\": 1,\n  \"steam_id\": \"76561197960287930\",\n"
            "  \"persona_name\": \"Tëst \\\"quoted\\\"\\n\",\n  \"verified_at\": 1700000000\n}\n");
  EXPECT_EQ(load_steam_connection(machine()), named);

  // With no name and a zero time, persona_name is written as null and still reads back equal.
  const SteamConnection unnamed{kId, std::nullopt, 0};
  ASSERT_TRUE(save_steam_connection(machine(), unnamed).ok());
  const std::string text = read_host_file(host_path_);
  EXPECT_NE(text.find("\"persona_name\": null,"), std::string::npos);
  // This checks for exactly one trailing newline: the text ends in "}\n" but not in a blank line.
  EXPECT_TRUE(text.ends_with("}\n") && !text.ends_with("\n\n"));
  EXPECT_EQ(load_steam_connection(machine()), unnamed);
  // The page-facing form is compact JSON with three members and leaves out schema_version.
  EXPECT_EQ(get_steam_connection(machine()),
            R"({"steam_id":"76561197960287930","persona_name":null,"verified_at":0})");
}

TEST_F(SteamAccountFileTest, AcceptsOnlyTheStoredForm) {
  const std::string good = R"("schema_version":1,"steam_id":"76561197960287930","verified_at":5)";
  // Pads the good object with newlines to exactly 4096 bytes. If stored(good) were 80 bytes, 4016
  // newlines would follow. That size loads, one byte more does not, and trailing white space is
  // allowed.
  const std::string at_cap = stored(good) + std::string(4096 - stored(good).size(), '\n');
  const std::string long_name(100, 'n');
  // A leading byte-order mark fails. Unknown members load, but a repeated key of any kind fails.
  // persona_name must be a string or null. schema_version must be the number 1: 4294967297 is 2^32
  // + 1, so a value cut to 32 bits would pass as 1. Invalid UTF-8 fails even inside an unknown
  // member, and the top level must be an object.
  const std::pair<std::string, bool> cases[] = {
      {stored(good), true},
      {at_cap, true},
      {at_cap + "\n", false},
      {"\xEF\xBB\xBF" + stored(good), false},
      {stored(good + R"(,"note":"x")"), true},
      {stored(good + R"(,"persona_name":null)"), true},
      {stored(good + R"(,"persona_name":")" + long_name + "\""), true},
      {stored(good + R"(,"persona_name":5)"), false},
      {stored(good + R"(,"steam_id":"76561197960287930")"), false},
      {stored(good + R"(,"note":1,"note":2)"), false},
      {stored(good) + "x", false},
      {" \t\r\n" + stored(good) + "\r\n\n\t ", true},
      {stored(R"("schema_version":2,"steam_id":"76561197960287930","verified_at":5)"), false},
      {stored(R"("schema_version":"1","steam_id":"76561197960287930","verified_at":5)"), false},
      {stored(R"("steam_id":"76561197960287930","verified_at":5)"), false},
      {stored(R"("schema_version":1,"verified_at":5)"), false},
      {stored(R"("schema_version":1,"steam_id":"76561197960287930")"), false},
      {stored(R"("schema_version":1,"steam_id":"7656119796028793","verified_at":5)"), false},
      {stored(R"("schema_version":1,"steam_id":"765611979602879301","verified_at":5)"), false},
      {stored(R"("schema_version":1,"steam_id":"76561207960287930","verified_at":5)"), false},
      {stored(R"("schema_version":1,"steam_id":"7656119796028793a","verified_at":5)"), false},
      {stored(R"("schema_version":1,"steam_id":"76561197960287930","verified_at":-1)"), false},
      {stored(R"("schema_version":1,"steam_id":"76561197960287930","verified_at":1.5)"), false},
      {stored(R"("schema_version":4294967297,"steam_id":"76561197960287930","verified_at":5)"),
       false},
      {stored(good + ",\"x\":\"\xFF\""), false},  // not UTF-8
      {"[]", false},
  };
  // Each case overwrites the same file. The trace shows the first 120 characters so a failing case
  // can be found.
  for (const auto& [content, accepted] : cases) {
    SCOPED_TRACE(content.substr(0, 120));
    write_file(content);
    EXPECT_EQ(load_steam_connection(machine()).has_value(), accepted);
  }
  // A 100-character name passes the length check and also reads back whole.
  write_file(stored(good + R"(,"persona_name":")" + long_name + "\""));
  EXPECT_EQ(load_steam_connection(machine())->persona_name, long_name);
}

TEST_F(SteamAccountFileTest, LinksFoldersAndPipesGiveNoConnection) {
  // The saved file is moved aside and a symlink to it takes its name, so the content behind the
  // link would be valid.
  ASSERT_TRUE(save_steam_connection(machine(), {kId, "n", 1}).ok());
  const std::string real = host_path_ + ".real";
  std::filesystem::rename(host_path_, real);
  std::filesystem::create_symlink(real, host_path_);
  EXPECT_FALSE(load_steam_connection(machine()));
  // A refused file looks the same to the page as no file at all.
  EXPECT_EQ(get_steam_connection(machine()), "null");
  std::filesystem::remove(host_path_);
  std::filesystem::create_directory(host_path_);
  EXPECT_FALSE(load_steam_connection(machine()));
  std::filesystem::remove(host_path_);
  std::filesystem::create_directory(host_path_ + ".folder");
  // A directory symlink at the file's name is refused just like a plain folder.
  std::filesystem::create_directory_symlink(host_path_ + ".folder", host_path_);  // a junction
  EXPECT_FALSE(load_steam_connection(machine()));
  std::filesystem::remove(host_path_);
  ASSERT_EQ(mkfifo(host_path_.c_str(), 0600), 0);
  EXPECT_FALSE(load_steam_connection(machine()));  // returns at once, no writer needed
  // A sign-in's save replaces whatever is at the name, never writing through it.
  ASSERT_TRUE(save_steam_connection(machine(), {kId, "again", 3}).ok());
  // Reading back the new name shows that the save replaced the pipe with a regular file.
  EXPECT_EQ(load_steam_connection(machine())->persona_name, "again");
}

TEST_F(SteamAccountFileTest, SaveRefusesALinkedFolderAndKeepsTheOldFile) {
  ASSERT_TRUE(save_steam_connection(machine(), {kId, "old", 1}).ok());
  // The settings folder is moved and a symlink to it put in its place, so a save would otherwise
  // land in the moved folder.
  const std::string folder = std::filesystem::path(host_path_).parent_path();
  std::filesystem::rename(folder, folder + "-moved");
  std::filesystem::create_directory_symlink(folder + "-moved", folder);
  const auto saved = save_steam_connection(machine(), {kId, "new", 2});
  ASSERT_FALSE(saved.ok());
  // The message names the parent folder in Windows form, not the file.
  EXPECT_EQ(saved.error().text(), "Refusing to write settings through a link or reparse point: " +
                                      path_.parent()->text());
  // The earlier save is untouched, because the refused save wrote nothing through the link.
  EXPECT_NE(read_host_file(folder + "-moved/steam-account.json").find("old"), std::string::npos);
}

TEST_F(SteamAccountFileTest, WithoutARoamingFolder) {
  machine().environment().unset("APPDATA");
  EXPECT_EQ(get_steam_connection(machine()), "null");
  // Without APPDATA there is nothing to remove, so disconnecting still succeeds while saving
  // fails.
  EXPECT_TRUE(disconnect_steam(machine()).ok());
  const auto saved = save_steam_connection(machine(), {kId, std::nullopt, 1});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text(), "Could not find the Rovendal settings folder");
}

TEST_F(SteamAccountFileTest, DisconnectRemovesTheFileAndLogsAFailureOnce) {
  // Removing a file that does not exist counts as success.
  EXPECT_TRUE(disconnect_steam(machine()).ok());  // nothing to remove
  ASSERT_TRUE(save_steam_connection(machine(), {kId, std::nullopt, 1}).ok());
  EXPECT_TRUE(disconnect_steam(machine()).ok());
  EXPECT_FALSE(std::filesystem::exists(host_path_));

  // A non-empty folder at the file's name makes the removal fail.
  std::filesystem::create_directories(host_path_ + "/inside");
  const auto removed = disconnect_steam(machine());
  ASSERT_FALSE(removed.ok());
  // The system's reason follows this prefix and varies, so only the prefix and the logged suffix
  // are compared.
  const std::string logged = "Could not remove " + path_.text() + ": ";
  EXPECT_TRUE(removed.error().text().starts_with(logged)) << removed.error().text();
  EXPECT_TRUE(removed.error().text().ends_with(" (logged to " +
                                               services::error_log_path(machine()).text() + ")"));
  const std::string log = log_text();
  // A single newline means the failure reached the log once, as one line.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("] disconnect Steam: " + logged), std::string::npos) << log;
}

}  // namespace
}  // namespace rovendal::steam
