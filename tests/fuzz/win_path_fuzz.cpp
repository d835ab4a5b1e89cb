// Windows paths: normalising never changes what a path means (its prefix kind, root, drive and
// components) and is idempotent; parent and file name take a path apart consistently; joining a
// relative path onto an absolute drive path appends its components. The input is a path,
// optionally followed by a line feed and a second path to join onto it.

#include "fuzz_check.h"
#include "platform/win_path.h"

namespace rovendal::fuzz {
namespace {

using platform::WinPath;

void check_normalized(const WinPath& path) {
  const WinPath normalized = path.normalized();
  const std::string detail = path.text() + " -> " + normalized.text();
  require(normalized.prefix_kind() == path.prefix_kind(), "normalising keeps the prefix kind",
          detail);
  require(normalized.has_root() == path.has_root(), "normalising keeps the root", detail);
  require(normalized.drive_letter() == path.drive_letter(), "normalising keeps the drive", detail);
  require(normalized.components() == path.components(), "normalising keeps the components", detail);
  require(normalized.normalized() == normalized, "normalising is idempotent", detail);
}

void check_parts(const WinPath& path) {
  const std::vector<std::string> components = path.components();
  const std::optional<std::string> name = path.file_name();
  const std::optional<WinPath> parent = path.parent();
  require(name.has_value() == !components.empty() && parent.has_value() == name.has_value(),
          "a path has a file name and a parent exactly when it has components", path.text());
  if (!parent)
    return;
  require(*name == components.back(), "the file name is the last component", path.text());
  std::vector<std::string> expected = components;
  expected.pop_back();
  require(parent->components() == expected, "the parent drops the last component",
          path.text() + " -> " + parent->text());
  require(parent->prefix() == path.prefix() && parent->has_root() == path.has_root(),
          "the parent keeps prefix and root", path.text() + " -> " + parent->text());
}

void check_join(const WinPath& base, std::string_view relative_text) {
  const WinPath relative(std::string{relative_text});
  if (base.prefix_kind() != WinPath::PrefixKind::drive || !base.has_root() ||
      relative.prefix_kind() != WinPath::PrefixKind::none || relative.has_root())
    return;
  const WinPath joined = base.join(relative_text);
  std::vector<std::string> expected = base.components();
  for (const std::string& component : relative.components())
    expected.push_back(component);
  const std::string detail = base.text() + " + " + relative.text() + " -> " + joined.text();
  require(joined.prefix() == base.prefix() && joined.has_root(), "joining keeps the drive root",
          detail);
  require(joined.components() == expected, "joining appends the components", detail);
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  const auto [first, second] = split_once(input_text(data, size), '\n');
  for (std::string_view text : {first, second}) {
    const platform::WinPath path(std::string{text});
    check_normalized(path);
    check_parts(path);
    (void)path.is_absolute();
  }
  check_join(platform::WinPath(std::string{first}), second);
  return 0;
}
