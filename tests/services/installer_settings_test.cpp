/*
 * Tests the installer switches stored as double words under kInstallerSettingsKey in the current
 * user's 64-bit registry view. Defaults are written only when the key is absent, and a switch is
 * read only from a 4-byte double word. Turning automatic updates or start-up on or off keeps the
 * stored values and the logon task in step through a StartupRegistration callback.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "services/installer_settings.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::services {
namespace {

using platform::Hive;
using platform::RegistryValue;
using platform::RegistryView;
using platform::ValueType;

class InstallerSettingsTest : public test_support::MachineFixture {
 protected:
  platform::Registry& registry() { return machine().registry(); }

  // Writes a raw value into the settings key, failing the test if the write fails.
  void store(std::string_view name, const RegistryValue& value) {
    ASSERT_TRUE(
        registry()
            .set_value(Hive::current_user, kInstallerSettingsKey, name, value, RegistryView::view64)
            .ok());
  }
  // Answers the stored number, or nothing when the value is missing or cannot be read as a double
  // word; it also expects the type to be double word.
  std::optional<std::uint32_t> stored(std::string_view name) {
    auto value =
        registry().get_value(Hive::current_user, kInstallerSettingsKey, name, RegistryView::view64);
    if (!value.ok())
      return std::nullopt;
    EXPECT_EQ(value->type, ValueType::dword);
    auto number = value->as_dword();
    return number.ok() ? std::optional<std::uint32_t>(*number) : std::nullopt;
  }
  // The settings as read, serialised in the order auto_update, run_on_startup,
  // minimise_on_startup.
  std::string settings_json() { return to_json(read_installer_settings(registry())).dump(); }

  // Records the logon-task changes asked for, answering `answer`.
  StartupRegistration recorder(std::vector<bool>& calls, Result<void> answer = success()) {
    // answer is copied into the callback, but calls is captured by reference, so the vector must
    // outlive the callback; each test declares calls in its own body.
    return [&calls, answer](bool register_task) {
      calls.push_back(register_task);
      return answer;
    };
  }
};

// With no key, reading gives on, on, off, and ensure_default_settings stores 1, 1, 0. An existing
// empty key counts as present: nothing is written into it, and reading still falls back to the
// defaults.
TEST_F(InstallerSettingsTest, DefaultsAreCreatedOnlyWhenTheKeyIsMissing) {
  EXPECT_EQ(settings_json(),
            R"({"auto_update":true,"run_on_startup":true,"minimise_on_startup":false})");
  ensure_default_settings(registry());
  EXPECT_EQ(stored("AutoUpdate"), 1u);
  EXPECT_EQ(stored("RunOnStartup"), 1u);
  EXPECT_EQ(stored("MinimiseOnStartup"), 0u);

  ASSERT_TRUE(registry()
                  .delete_key_tree(Hive::current_user, kInstallerSettingsKey, RegistryView::view64)
                  .ok());
  ASSERT_TRUE(
      registry().create_key(Hive::current_user, kInstallerSettingsKey, RegistryView::view64).ok());
  ensure_default_settings(registry());
  auto names =
      registry().value_names(Hive::current_user, kInstallerSettingsKey, RegistryView::view64);
  ASSERT_TRUE(names.ok());
  EXPECT_TRUE(names->empty());
  EXPECT_EQ(settings_json(),
            R"({"auto_update":true,"run_on_startup":true,"minimise_on_startup":false})");
}

// A switch is on only for a double word equal to 1; 0 and 2 are off. A string, a quad word, a
// big-endian double word, or a double word of 3 or 5 bytes is ignored and the default is used. The
// bytes 00 00 00 01, typed as a little-endian double word, read as 0x01000000 rather than 1, so
// that switch is off.
TEST_F(InstallerSettingsTest, OnlyAFourByteDoubleWordDecidesASwitch) {
  struct Case {
    const char* name;
    RegistryValue value;
    bool expected;
  };
  const Case cases[] = {
      {"AutoUpdate", RegistryValue::dword(2), false},
      {"AutoUpdate", RegistryValue::dword(0), false},
      {"MinimiseOnStartup", RegistryValue::dword(1), true},
      {"AutoUpdate", RegistryValue::string("1"), true},  // not a number: the default
      {"AutoUpdate", RegistryValue::qword(1), true},
      {"MinimiseOnStartup", RegistryValue::string("1"), false},
      {"MinimiseOnStartup", RegistryValue::qword(1), false},
      {"RunOnStartup", RegistryValue{ValueType::dword_big_endian, std::string("\0\0\0\1", 4)},
       true},
      {"RunOnStartup", RegistryValue{ValueType::dword, std::string("\0\0\0\1", 4)}, false},
      {"RunOnStartup", RegistryValue{ValueType::dword, std::string("\0\0\0", 3)}, true},
      {"MinimiseOnStartup", RegistryValue{ValueType::dword, std::string("\1\0\0\0\0", 5)}, false},
  };
  // Deleting the whole key before each case means the other two switches read as their defaults.
  for (const Case& c : cases) {
    (void)registry().delete_key_tree(Hive::current_user, kInstallerSettingsKey,
                                     RegistryView::view64);
    store(c.name, c.value);
    const InstallerSettings settings = read_installer_settings(registry());
    const std::string_view name = c.name;
    const bool actual = name == "AutoUpdate"     ? settings.auto_update
                        : name == "RunOnStartup" ? settings.run_on_startup
                                                 : settings.minimise_on_startup;
    EXPECT_EQ(actual, c.expected) << c.name << " type " << static_cast<int>(c.value.type)
                                  << " bytes " << c.value.data.size();
  }
}

// Turning automatic updates off also stores RunOnStartup 0 and calls the callback once with false.
// Turning updates back on leaves start-up off and makes no call. Turning start-up on calls with
// true and does not turn updates back on. Minimising needs no callback and leaves start-up as it
// was.
TEST_F(InstallerSettingsTest, SwitchingAutomaticUpdatesOffSwitchesTheStartUpOff) {
  ensure_default_settings(registry());
  std::vector<bool> calls;
  ASSERT_TRUE(set_auto_update(registry(), false, recorder(calls)).ok());
  EXPECT_EQ(stored("AutoUpdate"), 0u);
  EXPECT_EQ(stored("RunOnStartup"), 0u);
  EXPECT_EQ(stored("MinimiseOnStartup"), 0u);
  EXPECT_EQ(calls, std::vector<bool>{false});

  ASSERT_TRUE(set_auto_update(registry(), true, recorder(calls)).ok());
  EXPECT_EQ(stored("AutoUpdate"), 1u);
  EXPECT_EQ(stored("RunOnStartup"), 0u);
  EXPECT_EQ(calls, std::vector<bool>{false});  // no logon task created

  ASSERT_TRUE(set_auto_update(registry(), false, recorder(calls)).ok());
  ASSERT_TRUE(set_run_on_startup(registry(), true, recorder(calls)).ok());
  EXPECT_EQ(stored("RunOnStartup"), 1u);
  EXPECT_EQ(stored("AutoUpdate"), 0u);
  EXPECT_EQ(calls, (std::vector<bool>{false, false, true}));

  ASSERT_TRUE(set_minimise_on_startup(registry(), true).ok());
  EXPECT_EQ(stored("MinimiseOnStartup"), 1u);
  EXPECT_EQ(stored("RunOnStartup"), 1u);
}

// full_text of the failure is only the outermost context. The final RunOnStartup of 1 shows that
// set_run_on_startup stores the value before the failing callback runs and does not undo it.
TEST_F(InstallerSettingsTest, AFailedLogonTaskChangeAnswersItsOutermostMessage) {
  std::vector<bool> calls;
  const Error failure =
      Error("Access is denied. (os error 5)").context("Failed to remove the task");
  for (const bool auto_update : {true, false}) {
    const Result<void> outcome =
        auto_update ? set_auto_update(registry(), false, recorder(calls, failure))
                    : set_run_on_startup(registry(), true, recorder(calls, failure));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().full_text(), "Failed to remove the task");
  }
  EXPECT_EQ(stored("RunOnStartup"), 1u);  // the value written before the task change stays
}

}  // namespace
}  // namespace rovendal::services
