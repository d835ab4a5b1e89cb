/*
 * Builds googletest assertion results for whether a registry key exists: both public checks pass
 * through one helper that asks the registry and compares its answer with the wanted one.
 */
#include "support/registry_checks.h"

namespace rovendal::test_support {

namespace {

::testing::AssertionResult key_is(bool wanted, platform::Registry& registry, platform::Hive hive,
                                  std::string_view key, platform::RegistryView view) {
  Result<bool> present = registry.key_exists(hive, key, view);
  // A lookup error fails the check whichever answer was wanted and carries the error's full text,
  // so a registry that cannot be read never passes registry_key_missing.
  if (!present.ok())
    return ::testing::AssertionFailure() << key << ": " << present.error().full_text();
  if (*present != wanted)
    return ::testing::AssertionFailure() << key << (*present ? " exists" : " is missing");
  return ::testing::AssertionSuccess() << key << (*present ? " exists" : " is missing");
}

}  // namespace

::testing::AssertionResult registry_key_exists(platform::Registry& registry, platform::Hive hive,
                                               std::string_view key, platform::RegistryView view) {
  return key_is(true, registry, hive, key, view);
}

::testing::AssertionResult registry_key_missing(platform::Registry& registry, platform::Hive hive,
                                                std::string_view key, platform::RegistryView view) {
  return key_is(false, registry, hive, key, view);
}

}  // namespace rovendal::test_support
