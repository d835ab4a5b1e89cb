// The test build's one reader of its hooks.

#include "base/test_hooks.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rovendal {
namespace {

// Builds TestHooks from a map instead of the process environment. read_test_hooks gets a lookup
// that answers nullopt for a name the map lacks and the stored text otherwise.
TestHooks hooks_of(const std::map<std::string, std::string>& environment) {
  return read_test_hooks([&environment](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(std::string(name));
    if (found == environment.end())
      return std::nullopt;
    return found->second;
  });
}

// Each text hook comes from its own name, so two hooks can never swap places; an empty value is
// no value.
TEST(TestHooksTest, EachTextHookIsReadFromItsOwnNameAndEmptyIsUnset) {
  using Member = std::optional<std::string> TestHooks::*;
  // Member pointers tie each environment name to the field it must fill, and the loop below reads
  // each field back through them.
  const std::vector<std::pair<std::string, Member>> hooks = {
      {"ROVENDAL_RELEASE_SERVICE_URL", &TestHooks::release_service_url},
      {"ROVENDAL_FILE_STORE_URL", &TestHooks::file_store_url},
      {"ROVENDAL_RELEASE_STORE_URL", &TestHooks::release_store_url},
      {"ROVENDAL_STEAM_OPENID_URL", &TestHooks::steam_openid_url},
      {"ROVENDAL_CA_FILE", &TestHooks::ca_file},
      {"ROVENDAL_SELF_EXE", &TestHooks::self_executable},
      {"ROVENDAL_INSTALLER_VERSION", &TestHooks::installer_version},
      {"ROVENDAL_CODESIGN_ROOTS", &TestHooks::codesign_roots},
      {"ROVENDAL_EXPECTED_SIGNER", &TestHooks::expected_signer},
      {"ROVENDAL_SETUP_STAND_IN", &TestHooks::setup_stand_in},
      {"ROVENDAL_WINDOW_TEST_SCRIPT", &TestHooks::window_test_script},
      {"ROVENDAL_TEST_PACKAGE_GATE", &TestHooks::package_gate},
  };
  std::map<std::string, std::string> all, empty;
  for (const auto& [name, member] : hooks) {
    // Each value contains its own name, so a field filled from any other name would show the wrong
    // text.
    all[name] = "value of " + name;
    // Every name is present here but empty, and every field must still come out unset.
    empty[name] = "";
  }
  const TestHooks read = hooks_of(all);
  const TestHooks none = hooks_of(empty);
  for (const auto& [name, member] : hooks) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read.*member, "value of " + name);
    EXPECT_EQ(none.*member, std::nullopt);
  }
}

TEST(TestHooksTest, NumbersAreTakenOnlyWhenWholeAndPositive) {
  struct Case {
    std::string text;
    std::optional<long long> timeout_ms;
    std::optional<std::uint32_t> parent;
  };
  // Each text feeds both numeric hooks at once. 4294967296 is taken as a timeout but refused as a
  // process parent, whose largest accepted value is 4294967295. Zero, a sign, a leading space,
  // trailing letters, empty text and twenty nines are refused by both.
  const Case cases[] = {
      {"1500", 1500, 1500},
      {"4294967295", 4294967295LL, 4294967295u},
      {"4294967296", 4294967296LL, std::nullopt},  // no process id is that large
      {"0", std::nullopt, std::nullopt},
      {"-5", std::nullopt, std::nullopt},
      {"+5", std::nullopt, std::nullopt},
      {" 5", std::nullopt, std::nullopt},
      {"12x", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TestHooks hooks = hooks_of(
        {{"ROVENDAL_STEAM_SIGN_IN_TIMEOUT_MS", c.text}, {"ROVENDAL_TEST_PROCESS_PARENT", c.text}});
    // The timeout is held as a duration, so its count() is what must equal the written number.
    const std::optional<long long> timeout_ms =
        hooks.steam_sign_in_timeout ? std::optional<long long>(hooks.steam_sign_in_timeout->count())
                                    : std::nullopt;
    EXPECT_EQ(timeout_ms, c.timeout_ms);
    EXPECT_EQ(hooks.process_parent, c.parent);
  }
}

TEST(TestHooksTest, ACrashPlanNamesItsPointAndPass) {
  struct Case {
    std::string text;
    std::string name;
    long pass;
  };
  // After the last colon comes the pass, and the name never keeps that colon or what follows it.
  // When that suffix is not a positive number, or is empty or zero, the pass is 1. Earlier colons
  // stay in the name, as "a:b:2" shows.
  const Case cases[] = {
      {"install.after_snapshot", "install.after_snapshot", 1},
      {"install.after_snapshot:3", "install.after_snapshot", 3},
      {"install.after_snapshot:0", "install.after_snapshot", 1},
      {"install.after_snapshot:x", "install.after_snapshot", 1},
      {"install.after_snapshot:", "install.after_snapshot", 1},
      {"a:b:2", "a:b", 2},  // the pass follows the last colon
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TestHooks hooks = hooks_of({{"ROVENDAL_CRASH_AT", c.text}});
    ASSERT_TRUE(hooks.crash_at.has_value());
    EXPECT_EQ(hooks.crash_at->name, c.name);
    EXPECT_EQ(hooks.crash_at->pass, c.pass);
  }
  EXPECT_FALSE(hooks_of({{"ROVENDAL_CRASH_AT", ""}}).crash_at.has_value());
  EXPECT_FALSE(hooks_of({}).crash_at.has_value());
}

TEST(TestHooksTest, TheCommandLineNamesATestModeOnlyByAWholeArgument) {
  using Arguments = std::vector<std::string>;
  // Only an argument exactly equal to a flag selects a mode, so "--ipc-stdio=1" and
  // "--crash-points-x" select none. When both flags are given, the crash-point listing wins.
  const std::vector<std::pair<Arguments, TestMode>> cases = {
      {{"rovendal-installer"}, TestMode::none},
      {{"rovendal-installer", "--ipc-stdio"}, TestMode::ipc_stdio},
      {{"rovendal-installer", "--crash-points"}, TestMode::list_crash_points},
      {{"rovendal-installer", "--ipc-stdio", "--crash-points"}, TestMode::list_crash_points},
      {{"rovendal-installer", "--ipc-stdio=1", "--crash-points-x"}, TestMode::none},
  };
  for (const auto& [arguments, mode] : cases) {
    // Only the last argument is traced, which is enough to tell these cases apart.
    SCOPED_TRACE(arguments.back());
    EXPECT_EQ(test_mode_of(arguments), mode);
  }
}

}  // namespace
}  // namespace rovendal
