/*
 * Checks is_update_suppressed against values in the current user's settings key. An update is
 * skipped only when the suppressed version and branch equal the latest exactly and the build ids
 * agree. Each table case deletes and recreates the key, then writes only the values it has, so
 * earlier cases leave nothing behind.
 */
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/temp_machine_fixture.h"
#include "update/background/suppression.h"

namespace rovendal::update {
namespace {

using platform::Hive;
using platform::RegistryValue;
using platform::RegistryView;

constexpr std::string_view kSettingsKey = "SOFTWARE\\Kestrane Technologies\\Rovendal";

struct SuppressionCase {
  std::string name;
  std::optional<RegistryValue> version;
  std::optional<RegistryValue> branch;
  std::optional<RegistryValue> build_id;
  std::optional<std::string> latest_build_id;
  bool suppressed;
};

class BackgroundSuppressionTest : public test_support::MachineFixture {};

TEST_F(BackgroundSuppressionTest, OnlyTheReleaseRolledBackFromIsSkipped) {
  const auto text = [](std::string_view value) { return RegistryValue::string(value); };
  // A missing suppressed build id matches only when the latest has none either, and a non-text
  // build id behaves like a missing one. Version and branch compare as exact text, so v1.4.0 and
  // Production do not match.
  const SuppressionCase cases[] = {
      {"same release", text("1.4.0"), text("production"), text("b7"), "b7", true},
      {"same release without build ids", text("1.4.0"), text("production"), std::nullopt,
       std::nullopt, true},
      {"another build", text("1.4.0"), text("production"), text("b7"), "b8", false},
      {"suppressed build, latest has none", text("1.4.0"), text("production"), text("b7"),
       std::nullopt, false},
      {"latest has a build, none suppressed", text("1.4.0"), text("production"), std::nullopt, "b7",
       false},
      {"another version", text("1.4.1"), text("production"), text("b7"), "b7", false},
      {"version with a v", text("v1.4.0"), text("production"), text("b7"), "b7", false},
      {"another branch", text("1.4.0"), text("Production"), text("b7"), "b7", false},
      {"no version", std::nullopt, text("production"), text("b7"), "b7", false},
      {"no branch", text("1.4.0"), std::nullopt, text("b7"), "b7", false},
      {"version not text", RegistryValue::dword(1), text("production"), text("b7"), "b7", false},
      {"build id not text, latest has none", text("1.4.0"), text("production"),
       RegistryValue::dword(7), std::nullopt, true},
      {"build id not text, latest has one", text("1.4.0"), text("production"),
       RegistryValue::dword(7), "b7", false},
  };
  platform::Registry& registry = machine().registry();
  for (const SuppressionCase& c : cases) {
    SCOPED_TRACE(c.name);
    (void)registry.delete_key_tree(Hive::current_user, kSettingsKey, RegistryView::view64);
    ASSERT_TRUE(registry.create_key(Hive::current_user, kSettingsKey, RegistryView::view64).ok());
    // Points at the case's optionals so that a value is written only where the case sets one.
    const std::pair<const char*, const std::optional<RegistryValue>*> values[] = {
        {"SuppressedVersion", &c.version},
        {"SuppressedBranch", &c.branch},
        {"SuppressedBuildId", &c.build_id}};
    for (const auto& [name, value] : values) {
      if (*value) {
        ASSERT_TRUE(
            registry
                .set_value(Hive::current_user, kSettingsKey, name, **value, RegistryView::view64)
                .ok());
      }
    }
    EXPECT_EQ(is_update_suppressed(registry, "1.4.0", "production", c.latest_build_id),
              c.suppressed);
  }
}

TEST_F(BackgroundSuppressionTest, NoSettingsKeyIsNotSuppressed) {
  // With no settings key at all, nothing is suppressed.
  EXPECT_FALSE(is_update_suppressed(machine().registry(), "1.4.0", "production", std::nullopt));
}

}  // namespace
}  // namespace rovendal::update
