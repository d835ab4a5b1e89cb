#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "platform/registry.h"

namespace rovendal::test_support {

// Whether a registry key exists, for EXPECT_TRUE: a failed lookup fails both checks.
::testing::AssertionResult registry_key_exists(
    platform::Registry& registry, platform::Hive hive, std::string_view key,
    platform::RegistryView view = platform::RegistryView::view64);
::testing::AssertionResult registry_key_missing(
    platform::Registry& registry, platform::Hive hive, std::string_view key,
    platform::RegistryView view = platform::RegistryView::view64);

}  // namespace rovendal::test_support
