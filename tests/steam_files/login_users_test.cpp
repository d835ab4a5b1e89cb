/*
 * Tests read_login_users, which picks out sections named by seventeen-digit ids that sit directly
 * inside "users" (in any letter case) or at the top level, keeping only their direct pairs.
 * Comments, nested sections, ids elsewhere and a byte-order mark inside the text yield nothing,
 * while leading byte-order marks are skipped. persona_name_in_login_users answers only for
 * accounts inside users. KeyValuesReader reports each opened section, pair and closed section
 * together with the section stack at that point.
 */
#include "steam_files/login_users.h"

#include <gtest/gtest.h>

#include "steam_files/key_values.h"

namespace rovendal::steam_files {
namespace {

// Two ids that differ only in their last digit, so any mix-up between the sections shows in the
// results.
constexpr const char* kFirst = "76561198000000001";
constexpr const char* kSecond = "76561198000000002";

// in_users marks a section found inside "users" rather than at the top level; pairs keep their
// file order.
LoginUserSection account(std::string id, bool in_users, std::vector<LoginUserPair> pairs = {}) {
  return LoginUserSection{std::move(id), in_users, std::move(pairs)};
}

TEST(ReadLoginUsers, TakesAccountSectionsInUsersOrAtTheTopOnly) {
  const struct {
    const char* name;
    std::string text;
    std::vector<LoginUserSection> expected;
  } cases[] = {
      {"as Steam writes it",
       "\"users\"\n{\n\t\"76561198000000001\"\n\t{\n\t\t\"AccountName\"\t\"one\"\n\t}\n"
       "\t\"76561198000000002\"\n\t{\n\t\t\"MostRecent\"\t\"1\"\n\t}\n}\n",
       {account(kFirst, true, {{"AccountName", "one"}}),
        account(kSecond, true, {{"MostRecent", "1"}})}},
      {"users in another letter case",
       R"("USERS" { "76561198000000001" { } })",
       {account(kFirst, true)}},
      {"a top-level account section",
       R"("76561198000000001" { "a" "b" })",
       {account(kFirst, false, {{"a", "b"}})}},
      {"inside another section", R"("other" { "76561198000000001" { "a" "b" } })", {}},
      {"deeper inside users", R"("users" { "x" { "76561198000000001" { } } })", {}},
      {"inside an account",
       R"("76561198000000001" { "76561198000000002" { } })",
       {account(kFirst, false)}},
      {"a name that is not seventeen ASCII digits",
       R"("users" { "7656119800000000" { } "765611980000000011" { } "7656119800000000x" { } })",
       {}},
      {"pairs of a nested section left out, later pairs kept",
       R"("users" { "76561198000000001" { "sub" { "AccountName" "inner" } "AccountName" "outer" } })",
       {account(kFirst, true, {{"AccountName", "outer"}})}},
      {"braces and quotes inside quoted values",
       R"("users" { "76561198000000001" { "PersonaName" "a}b{c" "AccountName" "say \"hi\"" } })",
       {account(kFirst, true, {{"PersonaName", "a}b{c"}, {"AccountName", "say \"hi\""}})}},
      {"a key used as a value stays a value",
       R"("users" { "76561198000000001" { "PersonaName" "AccountName" "Timestamp" "5" } })",
       {account(kFirst, true, {{"PersonaName", "AccountName"}, {"Timestamp", "5"}})}},
      {"an account written in a comment",
       "// \"76561198000000001\" { \"AccountName\" \"x\" }\n\"users\" { }",
       {}},
      {"a tail that starts inside users",
       "\"Timestamp\" \"9\" } \"76561198000000002\" { \"AccountName\" \"two\" } }",
       {account(kSecond, false, {{"AccountName", "two"}})}},
      {"unterminated section keeps what it read",
       R"("users" { "76561198000000001" { "a" "b")",
       {account(kFirst, true, {{"a", "b"}})}},
      {"a byte-order mark before users",
       "\xEF\xBB\xBF\"users\" { \"76561198000000001\" { \"PersonaName\" \"A\" } }",
       {account(kFirst, true, {{"PersonaName", "A"}})}},
      {"two byte-order marks before users",
       "\xEF\xBB\xBF\xEF\xBB\xBFusers { 76561198000000001 { } }",
       {account(kFirst, true)}},
      {"a byte-order mark inside the text is a character of its token",
       "\"users\" { \xEF\xBB\xBF\"76561198000000001\" { } }",
       {}},
  };
  // The expected sections are listed in file order, each with only its own direct pairs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_login_users(c.text), c.expected);
  }
}

// A section at the top level gives no name, and when one id has two sections inside users, the
// later one's name wins.
TEST(PersonaNameInLoginUsers, AnswersOnlyForAnAccountInUsers) {
  const struct {
    const char* name;
    std::string text;
    const char* steam_id;
    std::optional<std::string> expected;
  } cases[] = {
      {"in users", R"("users" { "76561198000000001" { "PersonaName" "A" } })", kFirst, "A"},
      {"a top-level account section", R"("76561198000000001" { "PersonaName" "A" })", kFirst,
       std::nullopt},
      {"an id that is not a SteamID64", R"("users" { "123" { "PersonaName" "A" } })", "123",
       std::nullopt},
      {"a second section of the same id",
       R"("users" { "76561198000000001" { "PersonaName" " " } "76561198000000001" { "PersonaName" "B" } })",
       kFirst, "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(persona_name_in_login_users(c.text, c.steam_id), c.expected);
  }
}

TEST(KeyValuesReader, ReportsSectionsAsTheyOpenAndClose) {
  // The leading unmatched "}" is skipped. After "a" closes, "dropped" has no value before the
  // stray "}", so neither makes an event.
  KeyValuesReader reader(R"(} "a" { "k" "v" "b" { } } "dropped" })");
  using Kind = KeyValuesEvent::Kind;
  std::vector<std::pair<Kind, std::vector<std::string>>> seen;
  while (std::optional<KeyValuesEvent> event = reader.next())
    seen.emplace_back(event->kind, reader.sections());
  const std::vector<std::pair<Kind, std::vector<std::string>>> expected = {
      {Kind::section_opened, {"a"}}, {Kind::pair, {"a"}},        {Kind::section_opened, {"a", "b"}},
      {Kind::section_closed, {"a"}}, {Kind::section_closed, {}},
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace rovendal::steam_files
