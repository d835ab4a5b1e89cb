/*
 * Checks how a Steam account's display name is read from loginusers.vdf key-values text, first
 * with the parser alone and then with the lookup on a simulated machine. The parser takes the text
 * and a 17-digit id and yields the PersonaName found directly under users and that id, or nothing.
 * The lookup tries the Steam folder named in the registry before the default install folder. It
 * moves on to the next folder when a file is absent, lacks the account, is not UTF-8, is not a
 * regular file or holds the entry past a size cap.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "steam/persona_name.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::steam {
namespace {

constexpr const char* kId = "76561197960287930";

// expected is nullopt where no name should be found.
struct PersonaCase {
  const char* name;
  std::string text;
  std::optional<std::string> expected;
};

// The cases fix the parser's rules. The users key and PersonaName key match in any letter case,
// but the id must match exactly. A blank name is skipped for a later one. Values are cut to 64
// characters and surrounding blanks are kept. Only a direct child of the id section counts, and
// bare words are split on Unicode white space too.
TEST(ParsePersonaName, FollowsTheKeyValuesRules) {
  const std::string seventy(70, 'x');
  const PersonaCase cases[] = {
      {"plain",
       "\"users\"\n{\n\t\"76561197960287930\"\n\t{\n\t\t\"AccountName\"\t\"acc\"\n"
       "\t\t\"PersonaName\"\t\"Trucker\"\n\t}\n}\n",
       "Trucker"},
      {"letter case of users and key", R"("Users" { "76561197960287930" { "personaname" "A" } })",
       "A"},
      {"other account", R"("users" { "76561197960287931" { "PersonaName" "B" } })", std::nullopt},
      {"id compared exactly", R"("users" { "076561197960287930" { "PersonaName" "B" } })",
       std::nullopt},
      {"blank name skipped for a later one",
       R"("users" { "76561197960287930" { "PersonaName" "   " "PersonaName" "C" } })", "C"},
      {"seventy characters give sixty-four",
       R"("users" { "76561197960287930" { "PersonaName" ")" + seventy + "\" } }",
       std::string(64, 'x')},
      {"blanks around kept", R"("users" { "76561197960287930" { "PersonaName" "  D " } })", "  D "},
      {"a cut within the leading blanks keeps them",
       R"("users" { "76561197960287930" { "PersonaName" ")" + std::string(70, ' ') + "F\" } }",
       std::string(64, ' ')},
      {"escaped quotation mark",
       R"("users" { "76561197960287930" { "PersonaName" "say \"hi\" \\ \n" } })",
       "say \"hi\" \\ \n"},
      {"comments of one and two solidus",
       "// top\n/ one\n\"users\" { // after\n \"76561197960287930\" { \"PersonaName\" \"E\" } }",
       "E"},
      {"bare texts with a solidus inside", "users { 76561197960287930 { PersonaName a/b } }",
       "a/b"},
      {"deeper section does not match",
       R"("users" { "76561197960287930" { "x" { "PersonaName" "F" } } })", std::nullopt},
      {"not under users", R"("other" { "76561197960287930" { "PersonaName" "G" } })", std::nullopt},
      {"unterminated quote ends the input", R"("users" { "76561197960287930" { "PersonaName" "H)",
       "H"},
      {"close brace drops a pending key",
       R"("users" { "76561197960287930" { "PersonaName" } "I" "PersonaName" "J" } })",
       std::nullopt},
      {"unicode white space separates bare texts",
       "users\u3000{ 76561197960287930\u00A0{ PersonaName\u2003K } }", "K"},
      {"multi-byte characters counted as characters",
       R"("users" { "76561197960287930" { "PersonaName" ")" + std::string("é") +
           std::string(70, 'z') + "\" } }",
       "é" + std::string(63, 'z')},
  };
  for (const PersonaCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_persona_name(c.text, kId), c.expected);
  }
}

// The fixture maps Windows paths onto a temporary host folder through host(), and its registry is
// the simulated one from MachineFixture.
class LookupPersonaName : public test_support::MachineFixture {
 protected:
  // The file goes in config/loginusers.vdf under the given Steam folder. Binary mode writes the
  // bytes exactly, including the invalid ones one test needs.
  void write_vdf(const std::string& steam_root, const std::string& text) {
    const std::string folder = host(steam_root) + "/config";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/loginusers.vdf", std::ios::binary) << text;
  }
  // SteamPath is written under the current user in the 64-bit view, which is where the lookup is
  // expected to read the registry folder.
  void set_steam_path(const std::string& path) {
    ASSERT_TRUE(machine()
                    .registry()
                    .set_value(platform::Hive::current_user, "Software\\Valve\\Steam", "SteamPath",
                               platform::RegistryValue::string(path),
                               platform::RegistryView::view64)
                    .ok());
  }
  // entry is a minimal users file holding one name for kId.
  static std::string entry(const std::string& name) {
    return std::string(R"("users" { "76561197960287930" { "PersonaName" ")") + name + "\" } }";
  }
};

// The sequence first shows the default folder working alone. A registry folder holding the account
// wins over it. Once that file no longer holds kId, the lookup falls back to the default folder.
TEST_F(LookupPersonaName, RegistryRootFirstThenTheDefaultRoot) {
  EXPECT_FALSE(lookup_persona_name(machine(), kId));
  write_vdf("C:\\Program Files (x86)\\Steam", entry("Default"));
  EXPECT_EQ(lookup_persona_name(machine(), kId), "Default");
  set_steam_path("D:\\Games\\Steam");
  write_vdf("D:\\Games\\Steam", entry("FromRegistry"));
  EXPECT_EQ(lookup_persona_name(machine(), kId), "FromRegistry");
  write_vdf("D:\\Games\\Steam", R"("users" { "1" { "PersonaName" "x" } })");
  EXPECT_EQ(lookup_persona_name(machine(), kId), "Default");
}

// Each unusable file at the registry folder must yield the default folder's name instead of an
// error or a hang.
TEST_F(LookupPersonaName, UnusableFilesMoveOnToTheNextRoot) {
  set_steam_path("D:\\Steam");
  write_vdf("C:\\Program Files (x86)\\Steam", entry("Default"));
  write_vdf("D:\\Steam", entry("Bad\xFF"));  // not UTF-8
  EXPECT_EQ(lookup_persona_name(machine(), kId), "Default");
  std::filesystem::remove(host("D:\\Steam") + "/config/loginusers.vdf");
  // A named pipe at the file's path would block an ordinary open-and-read, since no writer ever
  // appears.
  ASSERT_EQ(mkfifo((host("D:\\Steam") + "/config/loginusers.vdf").c_str(), 0600), 0);
  EXPECT_EQ(lookup_persona_name(machine(), kId), "Default");  // a pipe never blocks the lookup
  std::filesystem::remove(host("D:\\Steam") + "/config/loginusers.vdf");
  write_vdf("D:\\Elsewhere", entry("Linked"));
  std::filesystem::create_symlink(host("D:\\Elsewhere") + "/config/loginusers.vdf",
                                  host("D:\\Steam") + "/config/loginusers.vdf");
  EXPECT_EQ(lookup_persona_name(machine(), kId), "Default");  // a link is not followed
}

// With kLoginUsersCap - 10 bytes of padding, the entry starts 10 bytes before the cap and is cut
// off. An entry at the start of a file longer than the cap is still read, so an oversized file is
// truncated rather than refused.
TEST_F(LookupPersonaName, ReadsOnlyTheFirstMebibyte) {
  const std::string padding(kLoginUsersCap - 10, ' ');
  write_vdf("C:\\Program Files (x86)\\Steam", padding + entry("Late"));
  EXPECT_FALSE(lookup_persona_name(machine(), kId));
  write_vdf("C:\\Program Files (x86)\\Steam", entry("Early") + std::string(kLoginUsersCap, ' '));
  EXPECT_EQ(lookup_persona_name(machine(), kId), "Early");
}

}  // namespace
}  // namespace rovendal::steam
