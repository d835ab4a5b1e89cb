/*
 * Turns a "\"-separated key path into its list of key names, adding WOW6432Node after SOFTWARE for
 * the 32-bit view of HKEY_LOCAL_MACHINE, and gives each hive its Windows name.
 */
#include "platform/registry_key_path.h"

#include "platform/name_case.h"

namespace rovendal::platform {

namespace {

constexpr std::string_view kWow64Node = "WOW6432Node";

}  // namespace

std::vector<std::string> registry_key_names(Hive hive, std::string_view key, RegistryView view) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // Empty pieces are dropped: "A\\B\" gives {"A", "B"}. Once end reaches key.size(), start goes
  // past it and the loop ends.
  while (start <= key.size()) {
    std::size_t end = key.find('\\', start);
    if (end == std::string_view::npos)
      end = key.size();
    if (end > start)
      names.emplace_back(key.substr(start, end - start));
    start = end + 1;
  }
  const bool redirected = hive == Hive::local_machine && view == RegistryView::view32 &&
                          !names.empty() && names_equal_ignoring_case(names[0], "SOFTWARE");
  // Example: view32 "Software\Foo" gives {"Software", "WOW6432Node", "Foo"}; a path that already
  // names WOW6432Node second is left as it is.
  if (redirected && (names.size() < 2 || !names_equal_ignoring_case(names[1], kWow64Node))) {
    names.insert(names.begin() + 1, std::string(kWow64Node));
  }
  return names;
}

std::string_view hive_name(Hive hive) {
  switch (hive) {
    case Hive::local_machine:
      return "HKEY_LOCAL_MACHINE";
    case Hive::current_user:
      return "HKEY_CURRENT_USER";
    case Hive::users:
      return "HKEY_USERS";
  }
  // Reached only for a value outside the three listed hives.
  return "";
}

}  // namespace rovendal::platform
