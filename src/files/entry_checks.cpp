/*
 * Answers small yes-or-no and optional questions about file entries and registry values, turning
 * every failure into false or nothing.
 */
#include "files/entry_checks.h"

namespace rovendal {

namespace {

bool has_type(platform::FileSystem& files, const platform::WinPath& path,
              platform::EntryType type) {
  Result<platform::Metadata> metadata = files.metadata(path, /*follow_links=*/true);
  // A metadata failure, such as a missing or unreadable entry, also answers false, so false does
  // not tell an absent entry from one that could not be examined.
  return metadata.ok() && metadata->type == type;
}

}  // namespace

bool is_regular_file(platform::FileSystem& files, const platform::WinPath& path) {
  return has_type(files, path, platform::EntryType::file);
}

bool is_directory(platform::FileSystem& files, const platform::WinPath& path) {
  return has_type(files, path, platform::EntryType::directory);
}

std::optional<std::string> read_registry_text(platform::Registry& registry, platform::Hive hive,
                                              std::string_view key, std::string_view name,
                                              platform::RegistryView view) {
  Result<platform::RegistryValue> value = registry.get_value(hive, key, name, view);
  // A failed read and a value that is not text both give nothing, so callers cannot tell them
  // apart.
  if (!value.ok())
    return std::nullopt;
  Result<std::string> text = value->as_text();
  if (!text.ok())
    return std::nullopt;
  return std::move(text).value();
}

}  // namespace rovendal
