/*
 * Exercises the tracker settings file from end to end on a test machine: reading and classifying
 * its content, the view built from it, and switching a game's feature, which rewrites the file.
 * The fixture resolves the settings path once in SetUp and keeps both its Windows form and the
 * matching host path. Tests can therefore plant raw bytes, links, folders or pipes with
 * std::filesystem and then observe them through the code under test. Table-driven tests overwrite
 * the same file for each case. sys/stat.h supplies mkfifo for the pipe test.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/forwarding_file_system.h"
#include "support/temp_machine_fixture.h"
#include "tracker_settings/settings_file.h"
#include "tracker_settings/tracker_settings_commands.h"

namespace rovendal::tracker_settings {
namespace {

class TrackerSettingsTest : public test_support::MachineFixture {
 protected:
  // SetUp dereferences the path result, so it needs APPDATA to be set on the machine. The test
  // that unsets APPDATA does so after the path has already been stored here.
  void SetUp() override {
    MachineFixture::SetUp();
    path_ = *tracker_settings_path(machine());
    // host_path_ is where the same file lives on the real disk. write_file and file_bytes use it
    // directly, bypassing the machine's file system.
    host_path_ = host(path_.text());
  }

  void write_file(const std::string& bytes) {
    // Creates the parent folder first because it may not exist yet. The ofstream temporary is
    // closed at the end of the statement, and binary mode writes the bytes unchanged.
    std::filesystem::create_directories(std::filesystem::path(host_path_).parent_path());
    std::ofstream(host_path_, std::ios::binary) << bytes;
  }
  std::string file_bytes() { return read_host_file(host_path_); }
  LoadedTrackerSettings read() { return read_tracker_settings(machine().files(), path_); }
  // Runs the full command with the fixture's machine and network config, returning the refreshed
  // view or an error.
  Result<TrackerSettingsView> set(std::string_view game, std::string_view feature, bool enabled) {
    return set_tracker_feature(machine(), network_, game, feature, enabled);
  }

  NetworkConfig network_ = compiled_in_network_config();
  platform::WinPath path_;
  std::string host_path_;
};

// Default-constructed settings, which the tests use as the state where every feature is on.
TrackerSettings all_on() {
  return TrackerSettings{};
}

TEST_F(TrackerSettingsTest, PathIsInTheRoamingRovendalFolder) {
  EXPECT_EQ(path_.text(),
            *machine().environment().get("APPDATA") + "\\Rovendal\\tracker-settings.json");
}

// problem is compared against an empty string when the loader reports none. ets2_overlay defaults
// to true, so only the cases that really switch the overlay off set it.
struct ReadCase {
  const char* name;
  std::string content;
  TrackerSettingsSource source;
  std::string problem;  // empty: none
  bool ets2_overlay = true;
};

TEST_F(TrackerSettingsTest, ReadsWhatTheFileHolds) {
  const std::string off = R"({"games":{"ets2":{"overlay":{"enabled":false}}}})";
  // Pads with spaces to exactly kTrackerSettingsCap bytes. A file of exactly that size is still
  // read, and one more byte makes it invalid.
  const std::string padded_to_cap = off + std::string(kTrackerSettingsCap - off.size(), ' ');
  // Only a literal JSON false turns a feature off. The text "false", 0, null, a non-object games
  // or feature, and a differently cased game id all leave the file valid but keep the overlay on.
  const ReadCase cases[] = {
      {"switch off", off, TrackerSettingsSource::file, "", false},
      {"exactly the cap", padded_to_cap, TrackerSettingsSource::file, "", false},
      {"one byte above the cap", padded_to_cap + " ", TrackerSettingsSource::invalid,
       "is larger than 64 KB"},
      {"byte-order mark", "\xEF\xBB\xBF" + off, TrackerSettingsSource::file, "", false},
      {"array", "[1]", TrackerSettingsSource::invalid, "is not a JSON object"},
      {"text false", R"({"games":{"ets2":{"overlay":{"enabled":"false"}}}})",
       TrackerSettingsSource::file, ""},
      {"number 0", R"({"games":{"ets2":{"overlay":{"enabled":0}}}})", TrackerSettingsSource::file,
       ""},
      {"null", R"({"games":{"ets2":{"overlay":{"enabled":null}}}})", TrackerSettingsSource::file,
       ""},
      {"games not an object", R"({"games":[false]})", TrackerSettingsSource::file, ""},
      {"feature not an object", R"({"games":{"ets2":{"overlay":false}}})",
       TrackerSettingsSource::file, ""},
      {"other game id", R"({"games":{"ETS2":{"overlay":{"enabled":false}}}})",
       TrackerSettingsSource::file, ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(c.content);
    const LoadedTrackerSettings loaded = read();
    EXPECT_EQ(loaded.source, c.source);
    EXPECT_EQ(loaded.problem.value_or(""), c.problem);
    EXPECT_EQ(loaded.settings.ets2.overlay, c.ets2_overlay);
    // In every case the three switches not under test must stay on, so no case spills into another
    // game or feature.
    EXPECT_TRUE(loaded.settings.ats.overlay && loaded.settings.ats.discord_rpc &&
                loaded.settings.ets2.discord_rpc);
  }
}

TEST_F(TrackerSettingsTest, BrokenJsonTellsWhere) {
  write_file("{");
  const LoadedTrackerSettings loaded = read();
  EXPECT_EQ(loaded.source, TrackerSettingsSource::invalid);
  EXPECT_EQ(loaded.problem.value_or(""), "invalid JSON at line 1 column 2");
  write_file("{\n  \"a\": tru\n}");
  EXPECT_EQ(read().problem.value_or(""), "invalid JSON at line 2 column 11");
}

// The refusal keeps the reader's position as fields, counted after a dropped byte-order mark,
// whatever the text around it holds.
TEST(SettingsJson, RefusalCarriesTheReadersPosition) {
  const struct {
    std::string text;
    TextPosition position;
  } cases[] = {
      {"{", {1, 2}},
      {"\xEF\xBB\xBF{\n  \"a\": tru\n}", {2, 11}},
      {"[\"at line 5 column 6\",]", {1, 23}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The position is checked as a structured TextPosition, and the expected text is rebuilt from
    // those same fields, so the two must agree. In the third case the position-like words inside
    // the string are ignored; the error sits at the closing bracket, column 23.
    const Result<nlohmann::json> parsed = parse_settings_json(c.text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().position(), c.position);
    EXPECT_EQ(parsed.error().text(), "invalid JSON at line " + std::to_string(c.position.line) +
                                         " column " + std::to_string(c.position.column));
  }
}

TEST_F(TrackerSettingsTest, MissingFileGivesDefaultsAndTheViewShowsThePath) {
  // A missing file gives the defaults source with no problem. An unreadable or malformed file
  // instead gives the invalid source.
  EXPECT_EQ(read().source, TrackerSettingsSource::defaults);
  EXPECT_FALSE(read().problem);
  const TrackerSettingsView view = get_tracker_settings(machine(), network_);
  EXPECT_EQ(view.path.value_or(""), path_.text());
  EXPECT_FALSE(view.problem);
  EXPECT_EQ(view.settings, all_on());
  EXPECT_TRUE(view.supported_features.empty());
  // The view's JSON has a fixed member order (supported_features, settings, path, problem), and a
  // missing problem is written as null rather than omitted. The path is dumped through nlohmann so
  // that its backslashes are escaped the same way.
  EXPECT_EQ(to_json(view).dump(),
            R"({"supported_features":[],"settings":{"ets2":{"overlay":true,"discord_rpc":true},)"
            R"("ats":{"overlay":true,"discord_rpc":true}},"path":)" +
                nlohmann::json(path_.text()).dump() + R"(,"problem":null})");
}

TEST_F(TrackerSettingsTest, ViewReportsAProblemInASentence) {
  write_file("[]");
  const TrackerSettingsView view = get_tracker_settings(machine(), network_);
  // The view turns the loader's fragment "is not a JSON object" into a full sentence that also
  // states the consequence.
  EXPECT_EQ(view.problem.value_or(""),
            "The tracker settings file is not a JSON object, so every feature is on.");
}

TEST_F(TrackerSettingsTest, FirstSwitchCreatesTheFileWithEverySwitch) {
  // With no file yet, the first switch writes all four switches, not only the changed one. Keys
  // are sorted, indentation is two spaces, schema_version is 1, and there is a trailing newline.
  const auto view = set("ets2", "overlay", false);
  ASSERT_TRUE(view.ok()) << view.error().full_text();
  EXPECT_FALSE(view->settings.ets2.overlay);
  EXPECT_EQ(file_bytes(), R"({
  "games": {
    "ats": {
      "discord_rpc": {
        "enabled": true
      },
      "overlay": {
        "enabled": true
      }
    },
    "ets2": {
      "discord_rpc": {
        "enabled": true
      },
      "overlay": {
        "enabled": false
      }
    }
  },
  "schema_version": 1
}
)");
}

TEST_F(TrackerSettingsTest, SwitchesRoundTripThroughTheFile) {
  // Turning every feature of every game off, then one back on, checks that each switch lands in
  // its own slot and that later writes keep the earlier ones.
  for (std::string_view game : kTrackerGames) {
    for (std::string_view feature : kTrackerFeatures) {
      ASSERT_TRUE(set(game, feature, false).ok());
    }
  }
  TrackerSettings off;
  off.ets2 = {false, false};
  off.ats = {false, false};
  EXPECT_EQ(read().settings, off);
  ASSERT_TRUE(set("ats", "discord_rpc", true).ok());
  off.ats.discord_rpc = true;
  EXPECT_EQ(read().settings, off);
  // The view from get_tracker_settings must match the direct read, so both paths see the file the
  // same way.
  EXPECT_EQ(get_tracker_settings(machine(), network_).settings, off);
}

TEST_F(TrackerSettingsTest, SchemaVersionIsKeptOnlyWhenAWholeNumberFromOne) {
  // Each case writes only schema_version, then a switch rewrites the file, and the expected text
  // shows what survives. For example, "3" stays, while "3.0" and "1e1" become 1 even though they
  // equal whole numbers.
  const std::pair<const char*, const char*> cases[] = {
      {"3", "3"},
      {"0", "1"},
      {"-1", "1"},
      {"2.5", "1"},
      {"\"2\"", "1"},
      {"1e1", "1"},
      {"-0", "1"},
      {"3.0", "1"},
      // Whole and at least 1, though too large for any integer type: kept as written.
      {"18446744073709551616", "18446744073709551616"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
  };
  for (const auto& [written, kept] : cases) {
    SCOPED_TRACE(written);
    write_file(std::string(R"({"schema_version":)") + written + "}");
    // Setting a feature to its current value still rewrites the file, which is what lets this test
    // see the version that was kept.
    ASSERT_TRUE(set("ats", "overlay", true).ok());
    // Requiring the newline right after the value shows the whole number was written, not just a
    // prefix of it.
    EXPECT_NE(file_bytes().find(std::string("\"schema_version\": ") + kept + "\n"),
              std::string::npos)
        << file_bytes();
  }
}

// Members the Manager does not own go back into the file spelled exactly as they were found,
// however the number is written, wherever it sits; a second switch writes the same bytes again.
TEST_F(TrackerSettingsTest, SwitchKeepsEveryNumberSpelledAsFound) {
  // The spellings go past what a double or a 64-bit integer holds exactly: out of range, below the
  // smallest subnormal, negative zero, trailing zeros and a capital exponent. A round trip through
  // a numeric type would change some of them.
  const char* spellings[] = {
      "12345678901234567890123",
      "-9223372036854775809",
      "-0",
      "1e2",
      "1E+2",
      "-0.0",
      "1.50",
      "0.1",
      "7",
      "-7",
      "18446744073709551615",
      "1.7976931348623157e308",
      "5e-324",
      "2.5e-400",
      "100000000000000000000000000000000000000000.0",
  };
  // Taken by value so the string can be concatenated below.
  for (const std::string spelling : spellings) {
    SCOPED_TRACE(spelling);
    // Each spelling sits in three places: a top-level member, an array two levels down, and an
    // extra member beside a switch. Preservation is therefore checked at different depths and
    // indents.
    write_file(R"({"n":)" + spelling + R"(,"deep":{"list":[)" + spelling + R"(]},)" +
               R"("games":{"ats":{"overlay":{"enabled":true,"weight":)" + spelling + "}}}}");
    ASSERT_TRUE(set("ets2", "overlay", false).ok());
    const std::string written = file_bytes();
    // The searches include the surrounding indentation and newlines, which pin both the exact
    // spelling and the member's place in the pretty-printed output.
    EXPECT_NE(written.find("\n  \"n\": " + spelling + ",\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\"list\": [\n      " + spelling + "\n    ]"), std::string::npos)
        << written;
    EXPECT_NE(written.find("\"weight\": " + spelling + "\n"), std::string::npos) << written;
    EXPECT_FALSE(read().settings.ets2.overlay);

    // Switching again to the same value must produce identical bytes, so a second pass keeps the
    // numbers it reads back from its own output.
    ASSERT_TRUE(set("ets2", "overlay", false).ok());
    EXPECT_EQ(file_bytes(), written);
  }
}

TEST_F(TrackerSettingsTest, SwitchKeepsOtherMembersAndMendsWrongShapes) {
  write_file(R"({"note":"keep","games":{"ets2":{"overlay":{"enabled":"false","colour":"red"},)"
             R"("extra":{"x":1}},"ats":{"discord_rpc":{"enabled":false}}}})");
  // Every switch is rewritten with the value in force. The ets2 overlay's text "false" is not a
  // JSON false, so it is written back as true, while extra members such as note, colour and extra
  // are carried over.
  ASSERT_TRUE(set("ets2", "discord_rpc", false).ok());
  const nlohmann::json written = nlohmann::json::parse(file_bytes());
  EXPECT_EQ(written["note"], "keep");
  EXPECT_EQ(written["games"]["ets2"]["overlay"]["colour"], "red");
  EXPECT_EQ(written["games"]["ets2"]["overlay"]["enabled"], true);  // the text false meant on
  EXPECT_EQ(written["games"]["ets2"]["extra"]["x"], 1);
  EXPECT_EQ(written["games"]["ets2"]["discord_rpc"]["enabled"], false);
  EXPECT_EQ(written["games"]["ats"]["discord_rpc"]["enabled"], false);  // kept as in force

  // A games member that is an array is replaced by an object holding every switch, with defaults
  // filling the ones not set.
  write_file(R"({"games":[1,2]})");
  ASSERT_TRUE(set("ats", "overlay", false).ok());
  const nlohmann::json mended = nlohmann::json::parse(file_bytes());
  EXPECT_EQ(mended["games"]["ats"]["overlay"]["enabled"], false);
  EXPECT_EQ(mended["games"]["ets2"]["overlay"]["enabled"], true);
}

TEST_F(TrackerSettingsTest, UnusableFileIsReplacedByTheNextSwitch) {
  // Covers a parse error, a non-object and an oversized file. Each one is invalid for reading, yet
  // a switch overwrites it from defaults instead of failing.
  for (const std::string& content :
       {std::string("{"), std::string("[]"), std::string(kTrackerSettingsCap + 1, ' ')}) {
    write_file(content);
    ASSERT_TRUE(set("ets2", "overlay", false).ok());
    EXPECT_EQ(read().source, TrackerSettingsSource::file);
    EXPECT_FALSE(read().settings.ets2.overlay);
  }
}

TEST_F(TrackerSettingsTest, RefusesUnknownGamesAndFeaturesBeforeTouchingAnything) {
  // The file holds {}, so finding the same bytes at the end proves that no refused call wrote
  // anything.
  write_file("{}");
  // Names match case-sensitively, so ETS2 and Overlay are refused. An empty feature gives the
  // message with nothing after it.
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{"ETS2", "overlay"}, "Unknown game ETS2"},
      {{"eut2", "overlay"}, "Unknown game eut2"},
      {{"ets2", "Overlay"}, "Unknown tracker feature Overlay"},
      {{"ats", ""}, "Unknown tracker feature "},
  };
  for (const auto& [args, message] : cases) {
    const auto view = set(args.first, args.second, false);
    ASSERT_FALSE(view.ok());
    EXPECT_EQ(view.error().text(), message);
  }
  EXPECT_EQ(file_bytes(), "{}");
}

TEST_F(TrackerSettingsTest, WithoutARoamingFolderNothingIsFound) {
  // Unset after SetUp, so path_ still holds the old path while the code under test now finds none.
  machine().environment().unset("APPDATA");
  EXPECT_FALSE(tracker_settings_path(machine()));
  // The missing folder is reported ahead of the game check, because "unknown" would otherwise be
  // refused as an unknown game.
  const auto view = set("unknown", "overlay", false);
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.error().text(), "Could not find the Rovendal settings folder");
  // Reading still works without a path: the view shows defaults with neither a path nor a problem.
  const TrackerSettingsView shown = get_tracker_settings(machine(), network_);
  EXPECT_FALSE(shown.path);
  EXPECT_FALSE(shown.problem);
  EXPECT_EQ(shown.settings, all_on());
}

TEST_F(TrackerSettingsTest, LinkedSettingsFileIsReportedAndNeverReplaced) {
  write_file("{}");
  // The content moves to a .real sibling and the settings name becomes a symlink to it. The
  // content is still reachable through the link, yet the file is reported as a link.
  const std::string target = host_path_ + ".real";
  std::filesystem::rename(host_path_, target);
  std::filesystem::create_symlink(target, host_path_);
  EXPECT_EQ(read().problem.value_or(""), "is a link or reparse point");
  EXPECT_EQ(get_tracker_settings(machine(), network_).problem.value_or(""),
            "The tracker settings file is a link or reparse point, so every feature is on.");
  const auto view = set("ets2", "overlay", false);
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.error().text(),
            "Refusing to replace " + path_.text() + ": it is a link or reparse point");
  // After the refused switch, both the link and its target are unchanged.
  EXPECT_TRUE(std::filesystem::is_symlink(host_path_));
  EXPECT_EQ(read_host_file(target), "{}");
}

TEST_F(TrackerSettingsTest, DanglingLinkAndLinkToAFolderAreLinksToo) {
  std::filesystem::create_directories(std::filesystem::path(host_path_).parent_path());
  // A link whose target is missing is reported as a link, not as a missing file with defaults.
  std::filesystem::create_symlink(host_path_ + ".nowhere", host_path_);
  EXPECT_EQ(read().problem.value_or(""), "is a link or reparse point");
  std::filesystem::remove(host_path_);
  std::filesystem::create_directory(host_path_ + ".folder");
  std::filesystem::create_directory_symlink(host_path_ + ".folder", host_path_);
  EXPECT_EQ(read().problem.value_or(""), "is a link or reparse point");
}

TEST_F(TrackerSettingsTest, FolderOrPipeAtTheNameIsNotAFileAndNeverBlocks) {
  // Puts a folder at the file's own name.
  std::filesystem::create_directories(host_path_);
  EXPECT_EQ(read().problem.value_or(""), "is not a file");
  std::filesystem::remove(host_path_);
  // A FIFO with no writer could hold up a plain read. The test expects a prompt "is not a file"
  // result instead.
  ASSERT_EQ(mkfifo(host_path_.c_str(), 0600), 0);
  EXPECT_EQ(read().problem.value_or(""), "is not a file");
  // A switch replaces what cannot be a settings file.
  ASSERT_TRUE(set("ats", "overlay", false).ok());
  EXPECT_EQ(read().source, TrackerSettingsSource::file);
}

TEST_F(TrackerSettingsTest, LeftoverTemporaryFileIsRemovedByTheNextWrite) {
  std::filesystem::create_directories(std::filesystem::path(host_path_).parent_path());
  // Stands for a temporary copy left by an interrupted write. The switch must still succeed, and
  // no .tmp may remain afterwards.
  std::ofstream(host_path_ + ".tmp") << "half";
  ASSERT_TRUE(set("ets2", "overlay", false).ok());
  EXPECT_FALSE(std::filesystem::exists(host_path_ + ".tmp"));
  EXPECT_FALSE(read().settings.ets2.overlay);
}

TEST_F(TrackerSettingsTest, LinkedSettingsFolderIsRefused) {
  // Here the folder itself, not the file, is a symlink to a sibling directory. The error names the
  // folder's Windows path, taken from path_.parent().
  const std::string folder = std::filesystem::path(host_path_).parent_path();
  std::filesystem::create_directories(folder + "-elsewhere");
  std::filesystem::create_directory_symlink(folder + "-elsewhere", folder);
  const auto view = set("ets2", "overlay", false);
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.error().text(), "Refusing to write settings through a link or reparse point: " +
                                     path_.parent()->text());
  // The link target stays empty, so nothing was written through the link.
  EXPECT_TRUE(std::filesystem::is_empty(folder + "-elsewhere"));
}

// Opening the settings file fails as it does on Windows while another program holds it open
// without sharing.
class SharingViolationFiles final : public test_support::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Fails only read_no_follow opens of .json paths, which is how the settings file is read here.
  // Writes and other files pass through to the inner file system.
  Result<std::unique_ptr<platform::File>> open(const platform::WinPath& path,
                                               platform::OpenMode mode) override {
    if (mode == platform::OpenMode::read_no_follow && path.text().ends_with(".json")) {
      // The loaded problem repeats this text and ends with "(os error 32)".
      return Error::io(32,
                       "The process cannot access the file because it is being used by another "
                       "process.");
    }
    return inner_.open(path, mode);
  }
};

TEST_F(TrackerSettingsTest, UnreadableFileIsReportedAndASwitchLeavesItAlone) {
  write_file(R"({"games":{"ats":{"overlay":{"enabled":false}}}})");
  SharingViolationFiles files(machine().files());
  // Presents the fixture's machine with the failing file system in place of its own, for the
  // command that takes a whole machine.
  test_support::MachineWithFiles locked(machine(), files);
  const LoadedTrackerSettings loaded = read_tracker_settings(files, path_);
  EXPECT_EQ(loaded.source, TrackerSettingsSource::invalid);
  EXPECT_EQ(loaded.problem.value_or(""),
            "could not be read: The process cannot access the file because it is being used by "
            "another process. (os error 32)");
  // A switch refuses when the existing file cannot be read, unlike unusable content, which it
  // replaces from defaults.
  const auto view = set_tracker_feature(locked, network_, "ets2", "overlay", false);
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.error().text(), "Could not read " + path_.text());
  // The other switches were not reset behind the user's back.
  EXPECT_FALSE(read().settings.ats.overlay);
}

TEST(SupportedTrackerFeatures, KnownFeaturesOnceInTheKnownOrder) {
  // Unknown names and wrong case are dropped, and a repeated name appears once. The result follows
  // the order overlay, then discord_rpc, whatever the input order.
  EXPECT_EQ(supported_tracker_features({"discord_rpc", "overlay", "overlay", "telemetry"}),
            (std::vector<std::string>{"overlay", "discord_rpc"}));
  EXPECT_EQ(supported_tracker_features({"Overlay", "discord_rpc"}),
            (std::vector<std::string>{"discord_rpc"}));
  EXPECT_TRUE(supported_tracker_features({}).empty());
}

}  // namespace
}  // namespace rovendal::tracker_settings
