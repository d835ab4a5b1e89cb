/*
 * Checks WinPath parsing, normalization and joining against tables of Windows path forms, plus a
 * property test over generated input. Each ShapeCase row gives, for one input text, the expected
 * prefix kind, prefix text, drive letter, rootedness, absoluteness, components, file name, parent
 * text and normalized text. The generated test builds paths from separator, prefix and dot pieces,
 * and requires that normalizing keeps every parsed property and gives the same result when done
 * twice. The join tables cover replacement by absolute and rooted paths, and join_name, whose
 * result must always end in the given name.
 */
#include "platform/win_path.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace rovendal::platform {
namespace {

using Kind = WinPath::PrefixKind;
using Names = std::vector<std::string>;

// `parent` is nullopt when there is no component to drop, as for "C:\\" and "C:". An empty string
// means the parent of a one-name relative path such as "a".
struct ShapeCase {
  std::string text;
  Kind kind;
  std::string prefix;
  std::optional<char> drive;
  bool has_root;
  bool absolute;
  Names components;
  std::optional<std::string> file_name;
  std::optional<std::string> parent;
  std::string normalized;
};

// In "c:/a//./b/", normalizing turns separators into backslashes and drops empty and "."
// components and the trailing separator. The prefix keeps its lower case "c:", while
// drive_letter() reports 'C'. The parent keeps the original text "c:/a". In verbatim rows "."
// stays a component, and "/" is part of a name, so "a/b" is a single component.
const ShapeCase kShapes[] = {
    {"C:\\a\\b", Kind::drive, "C:", 'C', true, true, {"a", "b"}, "b", "C:\\a", "C:\\a\\b"},
    {"c:/a//./b/", Kind::drive, "c:", 'C', true, true, {"a", "b"}, "b", "c:/a", "c:\\a\\b"},
    {"C:\\", Kind::drive, "C:", 'C', true, true, {}, std::nullopt, std::nullopt, "C:\\"},
    {"C:", Kind::drive, "C:", 'C', false, false, {}, std::nullopt, std::nullopt, "C:"},
    {"C:a\\b", Kind::drive, "C:", 'C', false, false, {"a", "b"}, "b", "C:a", "C:a\\b"},
    {"C:\\a", Kind::drive, "C:", 'C', true, true, {"a"}, "a", "C:\\", "C:\\a"},
    {"\\a\\b", Kind::none, "", std::nullopt, true, false, {"a", "b"}, "b", "\\a", "\\a\\b"},
    {"a\\..\\b",
     Kind::none,
     "",
     std::nullopt,
     false,
     false,
     {"a", "..", "b"},
     "b",
     "a\\..",
     "a\\..\\b"},
    {"a", Kind::none, "", std::nullopt, false, false, {"a"}, "a", "", "a"},
    {"", Kind::none, "", std::nullopt, false, false, {}, std::nullopt, std::nullopt, ""},
    {"\\\\server\\share\\x",
     Kind::unc,
     "\\\\server\\share",
     std::nullopt,
     true,
     true,
     {"x"},
     "x",
     "\\\\server\\share\\",
     "\\\\server\\share\\x"},
    {"//server/share/x/y",
     Kind::unc,
     "//server/share",
     std::nullopt,
     true,
     true,
     {"x", "y"},
     "y",
     "//server/share/x",
     "\\\\server\\share\\x\\y"},
    {"\\\\?\\C:\\a\\.\\b",
     Kind::verbatim_drive,
     "\\\\?\\C:",
     'C',
     true,
     true,
     {"a", ".", "b"},
     "b",
     "\\\\?\\C:\\a\\.",
     "\\\\?\\C:\\a\\.\\b"},
    {"\\\\?\\c:\\a/b",
     Kind::verbatim_drive,
     "\\\\?\\c:",
     'C',
     true,
     true,
     {"a/b"},
     "a/b",
     "\\\\?\\c:\\",
     "\\\\?\\c:\\a/b"},
    {"\\\\?\\UNC\\server\\share\\x",
     Kind::verbatim_unc,
     "\\\\?\\UNC\\server\\share",
     std::nullopt,
     true,
     true,
     {"x"},
     "x",
     "\\\\?\\UNC\\server\\share\\",
     "\\\\?\\UNC\\server\\share\\x"},
    {"\\\\?\\Volume{1b3}\\x",
     Kind::verbatim_other,
     "\\\\?\\Volume{1b3}",
     std::nullopt,
     true,
     true,
     {"x"},
     "x",
     "\\\\?\\Volume{1b3}\\",
     "\\\\?\\Volume{1b3}\\x"},
    {"\\\\.\\COM1",
     Kind::device,
     "\\\\.\\COM1",
     std::nullopt,
     true,
     true,
     {},
     std::nullopt,
     std::nullopt,
     "\\\\.\\COM1"},
    {"\\\\.\\C:\\x",
     Kind::device,
     "\\\\.\\C:",
     std::nullopt,
     true,
     true,
     {"x"},
     "x",
     "\\\\.\\C:\\",
     "\\\\.\\C:\\x"},
    // A server named "?" is not the verbatim prefix "\\?\", which takes backslashes only.
    {"//?/C:/x", Kind::unc, "//?/C:", std::nullopt, true, true, {"x"}, "x", "//?/C:/", "//?/C:\\x"},
    {"\\\\?/C:/x",
     Kind::unc,
     "\\\\?/C:",
     std::nullopt,
     true,
     true,
     {"x"},
     "x",
     "\\\\?/C:/",
     "\\\\?/C:\\x"},
    // The file "a:b" in the current folder, not drive A.
    {"./a:b", Kind::none, "", std::nullopt, false, false, {"a:b"}, "a:b", "", ".\\a:b"},
};

TEST(WinPathTest, ParsesEveryKindOfPath) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.text);
    const WinPath path(c.text);
    EXPECT_EQ(path.prefix_kind(), c.kind);
    EXPECT_EQ(path.prefix(), c.prefix);
    EXPECT_EQ(path.drive_letter(), c.drive);
    EXPECT_EQ(path.has_root(), c.has_root);
    EXPECT_EQ(path.is_absolute(), c.absolute);
    EXPECT_EQ(path.components(), c.components);
    EXPECT_EQ(path.file_name(), c.file_name);
    const std::optional<WinPath> parent = path.parent();
    // Parents are compared by their text, and an absent parent must match an absent expectation.
    EXPECT_EQ(parent ? std::optional(parent->text()) : std::nullopt, c.parent);
    EXPECT_EQ(path.normalized().text(), c.normalized);
  }
}

// Paths built from the pieces that decide a path's shape: separators of both kinds, "?", ".",
// ":", drive letters, "UNC" and the verbatim and device prefixes.
std::vector<std::string> generated_paths() {
  // The multi-character pieces "\\?\" and "\\.\" let random sequences form verbatim and device
  // prefixes, as well as near misses that mix in "/", "?" and ".".
  const std::string_view pieces[] = {"\\", "/",   "?",       ".",       ":",  "C",
                                     "a",  "UNC", "\\\\?\\", "\\\\.\\", "..", "x"};
  // The fixed seed gives the same 200000 paths on every run, so a failure repeats.
  std::mt19937 random(20261213);
  // Lengths run from 0 to 8 pieces, so the empty path is among the inputs too.
  std::uniform_int_distribution<std::size_t> length(0, 8);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::vector<std::string> paths;
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    for (std::size_t n = length(random); n > 0; --n)
      text += pieces[piece(random)];
    paths.push_back(std::move(text));
  }
  return paths;
}

TEST(WinPathTest, NormalisingKeepsWhatThePathMeans) {
  for (const std::string& text : generated_paths()) {
    const WinPath path(text);
    const WinPath normalized = path.normalized();
    // ASSERT stops at the first path that breaks a property and prints both the input and its
    // normalized text.
    ASSERT_EQ(normalized.prefix_kind(), path.prefix_kind()) << text << " -> " << normalized.text();
    ASSERT_EQ(normalized.has_root(), path.has_root()) << text << " -> " << normalized.text();
    ASSERT_EQ(normalized.drive_letter(), path.drive_letter())
        << text << " -> " << normalized.text();
    ASSERT_EQ(normalized.components(), path.components()) << text << " -> " << normalized.text();
    // Normalizing an already normalized path must change nothing.
    ASSERT_EQ(normalized.normalized(), normalized) << text << " -> " << normalized.text();
  }
}

// An absolute relative part replaces the base entirely. A rooted one such as "\\x" keeps only the
// base's drive, so "C:\\a\\b" + "\\x" gives "C:\\x". A drive-relative base "C:" gives "C:b" with
// no separator. Under a verbatim base, the "/" in the added part becomes "\\".
TEST(WinPathTest, JoinsWithWindowsRules) {
  const struct {
    std::string base, relative, joined;
  } cases[] = {
      {"C:\\a", "b", "C:\\a\\b"},
      {"C:\\a\\", "b\\c", "C:\\a\\b\\c"},
      {"C:", "b", "C:b"},
      {"C:\\", "b", "C:\\b"},
      {"", "b", "b"},
      {"C:\\a", "", "C:\\a"},
      {"C:\\a", "D:\\x", "D:\\x"},  // absolute replaces
      {"C:\\a", "\\\\srv\\share\\x", "\\\\srv\\share\\x"},
      {"C:\\a\\b", "\\x", "C:\\x"},                   // rooted keeps only the drive
      {"\\\\?\\C:\\a", "b/c", "\\\\?\\C:\\a\\b\\c"},  // verbatim paths only know "\"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WinPath(c.base).join(c.relative).text(), c.joined) << c.base << " + " << c.relative;
  }
}

// join_name adds the name as one entry even when it looks like a drive or a path. With an empty
// base it prefixes ".\\", so "a:b.json" cannot read as drive A.
TEST(WinPathTest, JoinsAListedNameAsOneNameOfTheFolder) {
  const struct {
    std::string base, name, joined;
  } cases[] = {
      {"C:\\Jobs", "a:b.json", "C:\\Jobs\\a:b.json"},  // never the drive-relative "a:b.json"
      {"C:\\Jobs\\", "C:outside.txt", "C:\\Jobs\\C:outside.txt"},
      {"\\\\?\\C:\\Jobs", "x.json", "\\\\?\\C:\\Jobs\\x.json"},
      {"C:", "x.json", "C:x.json"},
      {"", "a:b.json", ".\\a:b.json"},
  };
  for (const auto& c : cases) {
    const WinPath joined = WinPath(c.base).join_name(c.name);
    EXPECT_EQ(joined.text(), c.joined) << c.base << " + " << c.name;
    // The file name of the result must be the whole name that was passed in, which proves it was
    // not split up or taken as a prefix.
    EXPECT_EQ(joined.file_name(), c.name) << c.base << " + " << c.name;
  }
}

}  // namespace
}  // namespace rovendal::platform
