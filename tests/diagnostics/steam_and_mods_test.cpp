#include <gtest/gtest.h>

#include "diagnostics/collection/collect_diagnostics.h"
#include "diagnostics/collection/diagnostic_environment.h"
#include "diagnostics/collection/mod_inventory.h"
#include "diagnostics/collection/steam_account.h"
#include "diagnostics/diagnostic_machine.h"
#include "steam/persona_name.h"

namespace rovendal::diagnostics {
namespace {

using testing::DiagnosticMachine;

std::string block(const std::string& id, const std::string& body) {
  return "\"" + id + "\"\n{\n" + body + "}\n";
}

TEST(SteamAccount, ActiveUserWinsOverMostRecent) {
  const std::string vdf =
      block("76561197960265733", "\"AccountName\" \"five\"\n") +
      block("76561198000000009", "\"MostRecent\" \"1\"\n\"Timestamp\" \"999\"\n");
  const auto users = parse_login_users(vdf);
  auto chosen = choose_steam_account(users, 5u);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->steam_id, "76561197960265733");
  EXPECT_EQ(chosen->user_source, "Steam Active User");
  EXPECT_EQ(chosen->account_name, "five");
  EXPECT_FALSE(chosen->display_name);
}

TEST(SteamAccount, MostRecentByTimestampLaterBlockOnATie) {
  const std::string vdf =
      block("76561198000000001",
            "\"MostRecent\" \"1\"\n\"Timestamp\" \"100\"\n\"AccountName\" \"\"\n") +
      block("76561198000000002", "\"MostRecent\" \"1\"\n\"Timestamp\" \"500\"\n") +
      block("76561198000000003", "\"MostRecent\" \"1\"\n\"Timestamp\" \"500\"\n");
  auto chosen = choose_steam_account(parse_login_users(vdf), 0u);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->steam_id, "76561198000000003");
  EXPECT_EQ(chosen->user_source, "Steam Most Recent User");
  EXPECT_EQ(parse_login_users(vdf)[0].account_name, "");
  EXPECT_FALSE(choose_steam_account(parse_login_users(block("76561198000000001", "")), 7u));
}

// Account blocks are read as KeyValues: a brace or an escaped quotation mark inside a quoted value,
// a key name used as a value, a nested section or a comment never shift or end an account.
TEST(SteamAccount, AccountBlocksAreReadAsKeyValues) {
  struct Expected {
    std::string steam_id;
    std::optional<std::string> account_name;
    std::optional<std::string> persona_name;
    bool most_recent;
    std::int64_t timestamp;
    bool operator==(const Expected&) const = default;
  };
  const struct {
    const char* name;
    std::string vdf;
    std::vector<Expected> expected;
  } cases[] = {
      {"inside users, names trimmed",
       "\"users\"\n{\n" +
           block("76561198000000001",
                 "\"AccountName\" \" one \"\n\"PersonaName\" \"One\"\n\"MostRecent\" "
                 "\"1\"\n\"Timestamp\" \"42\"\n") +
           "}\n",
       {{"76561198000000001", "one", "One", true, 42}}},
      {"a closing brace inside a name",
       block("76561198000000001", "\"PersonaName\" \"a}b\"\n\"MostRecent\" \"1\"\n"),
       {{"76561198000000001", std::nullopt, "a}b", true, 0}}},
      {"an escaped quotation mark inside a name",
       block("76561198000000001", R"("PersonaName" "say \"hi\"")"),
       {{"76561198000000001", std::nullopt, "say \"hi\"", false, 0}}},
      {"a key name used as a value",
       block("76561198000000001", R"("PersonaName" "AccountName" "Timestamp" "5")"),
       {{"76561198000000001", std::nullopt, "AccountName", false, 5}}},
      {"a nested section",
       block("76561198000000001",
             R"("sub" { "AccountName" "inner" } "AccountName" "outer" "MostRecent" "1")"),
       {{"76561198000000001", "outer", std::nullopt, true, 0}}},
      {"an account inside another section",
       "\"other\" {\n" + block("76561198000000001", "\"MostRecent\" \"1\"\n") + "}\n",
       {}},
      {"an account in a comment", "// \"76561198000000001\" { \"MostRecent\" \"1\" }\n", {}},
      {"values of the wrong shape passed over",
       block("76561198000000001",
             R"("MostRecent" "yes" "MostRecent" "1" "Timestamp" "-5" "Timestamp" "7")"),
       {{"76561198000000001", std::nullopt, std::nullopt, true, 7}}},
      {"a time stamp too large",
       block("76561198000000001", R"("Timestamp" "9223372036854775808")"),
       {{"76561198000000001", std::nullopt, std::nullopt, false, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Expected> read;
    for (const SteamLoginUser& user : parse_login_users(c.vdf)) {
      read.push_back(
          {user.steam_id, user.account_name, user.persona_name, user.most_recent, user.timestamp});
    }
    EXPECT_EQ(read, c.expected);
  }
}

// The account link and the diagnostic report read "loginusers.vdf" through one reader, so they
// find the same name, also in a file saved with a byte-order mark (as text editors may write it).
TEST(SteamAccount, TheAccountLinkAndTheReportFindTheSameName) {
  const std::string id = "76561197960287930";
  const std::string accounts =
      "\"users\"\n{\n" + block(id, "\"PersonaName\" \"Night Driver\"\n\"MostRecent\" \"1\"\n") +
      "}\n";
  for (const std::string& start : {std::string(), std::string("\xEF\xBB\xBF")}) {
    SCOPED_TRACE(start.empty() ? "without a byte-order mark" : "with a byte-order mark");
    DiagnosticMachine m;
    m.file("C:\\Program Files (x86)\\Steam\\config\\loginusers.vdf", start + accounts);
    const DiagnosticReport report =
        collect_diagnostics(m.machine(), diagnostic_environment(m.machine(), NetworkConfig{}));
    ASSERT_TRUE(report.steam_account);
    EXPECT_EQ(report.steam_account->display_name, "Night Driver");
    EXPECT_EQ(steam::lookup_persona_name(m.machine(), id), "Night Driver");
  }
}

TEST(SteamAccount, RegistryFileIsReadOnlyWithoutTheRegistryValue) {
  DiagnosticMachine m;
  m.file("C:\\Steam\\config\\loginusers.vdf",
         block("76561197960265733", "") +
             block("76561198000000009", "\"MostRecent\" \"1\"\n\"PersonaName\" \"Nine\"\n"));
  m.file("C:\\Steam\\registry.vdf", "\"activeuser\"\t\"5\"\n");
  DiagnosticReport report;
  auto from_file =
      identify_steam_account(m.files(), platform::WinPath("C:\\Steam"), std::nullopt, report);
  ASSERT_TRUE(from_file);
  EXPECT_EQ(from_file->steam_id, "76561197960265733");
  auto zero = identify_steam_account(m.files(), platform::WinPath("C:\\Steam"), 0u, report);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->display_name, "Nine");
  m.file("C:\\Steam\\registry.vdf", "\"ActiveUser\"\t\"4294967296\"\n");
  auto too_large =
      identify_steam_account(m.files(), platform::WinPath("C:\\Steam"), std::nullopt, report);
  EXPECT_EQ(too_large->steam_id, "76561198000000009");
  EXPECT_TRUE(report.failures.empty());
  auto missing = identify_steam_account(m.files(), platform::WinPath("C:\\Nowhere"), 5u, report);
  EXPECT_FALSE(missing);
  EXPECT_EQ(report.failures, std::vector<std::string>{"Steam account could not be determined"});
}

TEST(SteamAccount, ActiveUserRegistryValueTypes) {
  using platform::RegistryValue;
  const struct {
    RegistryValue value;
    std::optional<std::uint32_t> expected;
  } cases[] = {
      {RegistryValue::dword(42), 42u},
      {RegistryValue{platform::ValueType::dword_big_endian, std::string("\0\0\0\x2a", 4)}, 42u},
      {RegistryValue::qword(42), std::nullopt},
      {RegistryValue::string("42"), std::nullopt},
      {RegistryValue{platform::ValueType::dword, std::string("\x2a\0", 2)}, std::nullopt},
  };
  for (const auto& c : cases) {
    DiagnosticMachine m;
    m.registry_value(platform::Hive::current_user, "Software\\Valve\\Steam\\ActiveProcess",
                     "ActiveUser", c.value);
    EXPECT_EQ(read_active_steam_user(m.machine().registry()), c.expected);
  }
}

tracker::SteamGame ets2_in(const std::string& library) {
  tracker::SteamGame game;
  game.app_id = "227300";
  game.library_path = library;
  return game;
}

TEST(ModInventory, MountedArchivesCountsAndRelevance) {
  DiagnosticMachine m;
  const std::string log =
      "[mods] Active 3 mods (local: 2, workshop: 1)\n"
      "[fs] device \"D:\\x\\Base.SCS\" mounted to /base pool.\n"
      "[fs] device D:\\x\\dlc_heavy_cargo.scs mounted to /dlc pool.\n"
      "[fs] device D:\\x\\reefer.scs mounted to /m pool.\n"
      "[fs] device D:\\x\\reefer.scs mounted to /m pool.\n"
      "[mods] Active 99999999999 mods (local: 1, workshop: 1)\n";
  const ModFacts mods = collect_mod_inventory(
      m.files(), log, platform::WinPath("C:\\Docs\\game.log.txt"), ets2_in("D:\\Lib"));
  EXPECT_EQ(mods.active_count, 3u);
  EXPECT_EQ(mods.active_local, 2u);
  ASSERT_EQ(mods.mounted_non_dlc_scs.size(), 1u);
  EXPECT_EQ(mods.mounted_non_dlc_scs[0],
            (ModItem{"reefer.scs", "D:\\x\\reefer.scs", "mounted_scs"}));
  EXPECT_EQ(mods.possibly_relevant, mods.mounted_non_dlc_scs);
  const ModFacts none =
      collect_mod_inventory(m.files(), "no summary", platform::WinPath("x"), ets2_in("D:\\Lib"));
  EXPECT_FALSE(none.active_count);
}

TEST(ModInventory, LocalModsAndWorkshopItems) {
  DiagnosticMachine m;
  for (const char* name : {"a.zip", "B.scs", "readme.txt", "dlc_x.scs", "dlc_x.zip"})
    m.file(std::string("C:\\Docs\\mod\\") + name, "x");
  m.host_file("C:\\Docs\\mod", "b.scs", "x");  // beside B.scs, as a case-sensitive folder allows
  m.folder("C:\\Docs\\mod\\C");
  m.folder("C:\\Docs\\mod\\target");
  m.link("C:\\Docs\\mod\\target", "C:\\Docs\\mod\\trailers.scs", true);
  m.file("D:\\Lib\\steamapps\\workshop\\content\\227300\\file", "x");
  m.folder("D:\\Lib\\steamapps\\workshop\\content\\227300\\20");
  m.folder("D:\\Lib\\steamapps\\workshop\\content\\227300\\100");
  const ModFacts mods = collect_mod_inventory(
      m.files(), "", platform::WinPath("C:\\Docs\\game.log.txt"), ets2_in("D:\\Lib"));
  std::vector<std::string> names;
  for (const ModItem& item : mods.local_mods)
    names.push_back(item.name + "/" + item.source);
  EXPECT_EQ(names, (std::vector<std::string>{"a.zip/local_mod_file", "B.scs/local_mod_file",
                                             "b.scs/local_mod_file", "C/local_mod_folder",
                                             "dlc_x.zip/local_mod_file", "target/local_mod_folder",
                                             "trailers.scs/local_mod_file"}));
  ASSERT_EQ(mods.possibly_relevant.size(), 1u);
  EXPECT_EQ(mods.possibly_relevant[0].name, "trailers.scs");
  ASSERT_EQ(mods.workshop_items.size(), 2u);
  EXPECT_EQ(mods.workshop_items[0].workshop_id, "100");
  EXPECT_EQ(mods.workshop_items[1].workshop_id, "20");
}

TEST(ModInventory, ListsAreCappedAndCountWhatTheyLeaveOut) {
  DiagnosticMachine m;
  for (std::size_t i = 0; i < kModListCap + 5; ++i)
    m.folder("C:\\Docs\\mod\\m" + std::to_string(10000 + i));
  const ModFacts mods = collect_mod_inventory(
      m.files(), "", platform::WinPath("C:\\Docs\\game.log.txt"), ets2_in("D:\\Lib"));
  EXPECT_EQ(mods.local_mods.size(), kModListCap);
  EXPECT_EQ(mods.local_mods_left_out, 5u);
  EXPECT_EQ(mods.local_mods.front().name, "m10000");
}

}  // namespace
}  // namespace rovendal::diagnostics
