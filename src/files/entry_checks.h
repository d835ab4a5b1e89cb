#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/win_path.h"

namespace rovendal {

// Whether an entry exists as a regular file / folder, links followed; any error answers false.
bool is_regular_file(platform::FileSystem& files, const platform::WinPath& path);
bool is_directory(platform::FileSystem& files, const platform::WinPath& path);

// A registry value read as text (REG_SZ or REG_EXPAND_SZ unexpanded, REG_MULTI_SZ joined by line
// feeds, trailing NULs dropped). Nothing when the key or value is missing, unreadable or of
// another type.
std::optional<std::string> read_registry_text(
    platform::Registry& registry, platform::Hive hive, std::string_view key, std::string_view name,
    platform::RegistryView view = platform::RegistryView::view64);

}  // namespace rovendal
