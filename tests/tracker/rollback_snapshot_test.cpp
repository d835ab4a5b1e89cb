/*
 * Exercises the rollback snapshot that upgrading from release A to release B leaves in the state
 * folder, and the rollback command that restores A from it. The fixture installs A and then B, so
 * every test starts with a rollback.json and numbered backup copies. snapshot_json parses that
 * file; load_failure rewrites it with a changed document and returns the error text of
 * load_rollback_snapshot. Other tests drive rollback_command and get_rollback_info_command after
 * tampering with a backup copy, the installed-version value, the file-store address or the game's
 * bin folder. They then check both the error text and that the installed files stayed as they
 * were.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "install_world.h"
#include "tracker/install_commands.h"
#include "tracker/rollback/rollback_records.h"
#include "tracker/rollback/rollback_snapshot.h"

namespace rovendal::tracker {
namespace {

using testing::InstallWorld;
using testing::kEts2Plugins;
using testing::release_a;
using testing::release_b;

// The snapshot metadata under the test state folder; tests read, parse and overwrite it through
// the world.
const std::string kRollbackJson = std::string(testing::kStateFolder) + "\\rollback\\rollback.json";

// A upgraded to B: the snapshot of A is in place.
class RollbackSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both installs must succeed; the second replaces A and so writes the snapshot of A.
    ASSERT_TRUE(world.install(release_a()).ok());
    ASSERT_TRUE(world.install(release_b()).ok());
  }

  nlohmann::ordered_json snapshot_json() {
    // Once load_failure has overwritten the file, parsing the saved text makes each case start
    // from the snapshot as the install wrote it, not from an earlier case's change.
    return nlohmann::ordered_json::parse(original ? *original : *world.read(kRollbackJson));
  }

  std::optional<std::string> original;  // rollback.json as the install wrote it

  std::string load_failure(const nlohmann::ordered_json& json) {
    // The install's text is saved only on the first call, before any overwrite, so later calls in
    // a loop never capture an already changed file.
    if (!original)
      original = world.read(kRollbackJson);
    world.write_state_noise(kRollbackJson, json.dump(2));
    auto loaded = load_rollback_snapshot(world.machine, world.config);
    // A marker on success makes a case that loads without error fail the comparison with a
    // readable value instead of an empty one.
    return loaded.ok() ? "(loaded)" : loaded.error().text();
  }

  InstallWorld world;
};

TEST_F(RollbackSnapshotTest, HoldsEveryTouchedDestinationSortedWithItsCopy) {
  const nlohmann::ordered_json json = snapshot_json();
  std::vector<std::string> members;
  for (const auto& [key, value] : json.items())
    members.push_back(key);
  // ordered_json keeps document order, so this pins the member order of the written file, not just
  // the set of names.
  EXPECT_EQ(members, (std::vector<std::string>{"schema_version", "version", "branch",
                                               "replaced_version", "replaced_branch",
                                               "replaced_build_id", "manifest", "files"}));
  // b1 is the build id of release B, the release that replaced the snapshotted one.
  EXPECT_EQ(json["replaced_build_id"], "b1");
  struct Expected {
    std::string destination;
    std::optional<std::string> backup;
    std::string bytes;
  };
  // A's files and B's new file, sorted by comparison key (the game folder's canonical "\\?\"
  // form sorts first); B's file was absent. Copies are named by their index among all entries.
  const std::string plugins = "D:\\Games\\Euro Truck Simulator 2\\bin\\win_x64";
  // Index 1 has no copy, yet the next copy is file-0002.bin: a copy's number is its entry's
  // position in the sorted list, not a count of copies.
  const std::vector<Expected> expected = {
      {plugins + "\\rovendal_input.dll", "file-0000.bin", testing::binary_bytes("input hook A")},
      {"C:\\Rovendal\\bin\\extra-b.dat", std::nullopt, ""},
      {"C:\\Rovendal\\bin\\Rovendal.dll", "file-0002.bin", "plugin library of release A"},
      {"C:\\Rovendal\\bin\\tracker.exe", "file-0003.bin", "tracker A"},
      {"C:\\Rovendal\\data\\notes-a.txt", "file-0004.bin", "only release A has this file"},
  };
  // The assert keeps the indexed loop below from reading past the end of files.
  ASSERT_EQ(json["files"].size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& entry = json["files"][i];
    EXPECT_EQ(entry["destination"], expected[i].destination);
    // A destination that did not exist before the upgrade is recorded with null backup_file and
    // checksum and a size of 0.
    if (!expected[i].backup) {
      EXPECT_TRUE(entry["backup_file"].is_null());
      EXPECT_TRUE(entry["checksum"].is_null());
      EXPECT_EQ(entry["size"], 0);
      continue;
    }
    EXPECT_EQ(entry["backup_file"], *expected[i].backup);
    // The checksum is the SHA-256 hex of the original bytes, and the copy on disk must hold
    // exactly those bytes.
    EXPECT_EQ(entry["checksum"], sha256_hex(expected[i].bytes));
    EXPECT_EQ(world.read(std::string(testing::kStateFolder) + "\\rollback\\" + *expected[i].backup),
              expected[i].bytes);
  }
  // The metadata is written without a trailing newline; the round trip in
  // ReaderRefusesRepeatedAndMissingMembers compares this exact text.
  EXPECT_FALSE(world.read(kRollbackJson)->ends_with("\n"));
}

TEST_F(RollbackSnapshotTest, MetadataThatBreaksARuleIsRefused) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::ordered_json&)> change;
    std::string message;
  };
  // Each case changes one member of an otherwise valid snapshot, indexing files in the sorted
  // order checked above: files[1] has no copy, while files[2] and files[3] have copies. The
  // duplicate case differs from files[2] only in separators and letter case, and the loader still
  // treats the two as the same destination.
  const std::vector<Case> cases = {
      {"schema 2", [](auto& j) { j["schema_version"] = 2; }, "Rollback metadata is invalid"},
      {"no entries", [](auto& j) { j["files"] = nlohmann::ordered_json::array(); },
       "Rollback metadata is invalid"},
      {"copy of size 0", [](auto& j) { j["files"][2]["size"] = 0; },
       "Rollback file metadata is inconsistent"},
      {"no copy, size 5", [](auto& j) { j["files"][1]["size"] = 5; },
       "Rollback file metadata is inconsistent"},
      {"short checksum", [](auto& j) { j["files"][2]["checksum"] = std::string(63, 'a'); },
       "Rollback checksum is invalid"},
      {"checksum with g", [](auto& j) { j["files"][2]["checksum"] = std::string(63, 'a') + "g"; },
       "Rollback checksum is invalid"},
      {"same file twice",
       [](auto& j) { j["files"][3]["destination"] = "c:/rovendal/BIN/Rovendal.dll"; },
       "Rollback metadata contains duplicate destinations"},
      {"outside the tracker and the games",
       [](auto& j) { j["files"][1]["destination"] = "C:\\Windows\\evil.dll"; },
       "Rollback destination is not a supported game plugin directory"},
      {"branch mismatch", [](auto& j) { j["branch"] = "beta"; },
       "Rollback manifest branch does not match its metadata"},
      {"bad replaced branch", [](auto& j) { j["replaced_branch"] = "no spaces"; },
       "Rollback replacement branch is invalid"},
  };
  for (const Case& test : cases) {
    // A fresh parse for each case, so changes never accumulate.
    nlohmann::ordered_json json = snapshot_json();
    test.change(json);
    EXPECT_EQ(load_failure(json), test.message) << test.what;
  }
}

TEST_F(RollbackSnapshotTest, ReaderRefusesRepeatedAndMissingMembers) {
  std::string text = *world.read(kRollbackJson);
  // Only the first 32 characters are compared, which is exactly the length of this message; any
  // text the parser appends after it is ignored.
  EXPECT_EQ(parse_rollback_snapshot("{\"schema_version\":1,\"schema_version\":1}")
                .error()
                .text()
                .substr(0, 32),
            "duplicate field `schema_version`");
  auto missing = parse_rollback_snapshot("{\"schema_version\":1}");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().text().starts_with("missing field `version`"));
  auto parsed = parse_rollback_snapshot(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().text();
  // Parsing and then serializing must reproduce the install's file byte for byte, so field order
  // and formatting are fixed.
  EXPECT_EQ(serialize_rollback_snapshot(*parsed), text);
}

TEST_F(RollbackSnapshotTest, AlteredBackupStopsTheRollbackBeforeAnyChange) {
  // file-0003.bin is the copy for tracker.exe in the sorted entry list.
  const std::string backup = std::string(testing::kStateFolder) + "\\rollback\\file-0003.bin";
  world.write_state_noise(backup, "tracker Z");
  auto rolled_back = rollback_command(world.machine, world.config, nullptr);
  ASSERT_FALSE(rolled_back.ok());
  EXPECT_TRUE(rolled_back.error().text().starts_with(
      "Rollback checksum mismatch for C:\\Rovendal\\bin\\tracker.exe (logged to "))
      << rolled_back.error().text();
  const std::vector<std::string> folders = {std::string(kEts2Plugins)};
  // The mismatch stops the command before anything is written: B's files stay in place and nothing
  // is left over.
  EXPECT_EQ(world.installed_files(folders), world.expected_files(release_b(), folders));
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
}

TEST_F(RollbackSnapshotTest, BinaryFilesComeBackByteForByte) {
  const std::vector<std::string> folders = {std::string(kEts2Plugins)};
  const std::string input = std::string(kEts2Plugins) + "\\rovendal_input.dll";
  // Both files are checked to be non-UTF-8, so restoring them proves the copies are handled as raw
  // bytes.
  ASSERT_FALSE(is_valid_utf8(*world.read(input)));
  ASSERT_FALSE(is_valid_utf8(*world.read("C:\\Rovendal\\bin\\extra-b.dat")));
  auto rolled_back = rollback_command(world.machine, world.config, nullptr);
  ASSERT_TRUE(rolled_back.ok()) << rolled_back.error().text();
  EXPECT_EQ(world.read(input), testing::binary_bytes("input hook A"));
  EXPECT_EQ(world.installed_files(folders), world.expected_files(release_a(), folders));
  EXPECT_EQ(world.leftovers(), std::vector<std::string>{});
  // And forward again: A's binary files are snapshotted once more.
  ASSERT_TRUE(world.install(release_b()).ok());
  EXPECT_EQ(world.installed_files(folders), world.expected_files(release_b(), folders));
  EXPECT_EQ(world.read(std::string(testing::kStateFolder) + "\\rollback\\file-0000.bin"),
            testing::binary_bytes("input hook A"));
}

TEST_F(RollbackSnapshotTest, RollbackRefusalsAndTheirLogging) {
  ASSERT_TRUE(rollback_command(world.machine, world.config, nullptr).ok());
  // After a successful rollback no snapshot is left to offer.
  auto again = rollback_command(world.machine, world.config, nullptr);
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(again.error().text().starts_with("No rollback snapshot is available (logged to "));
  // A snapshot whose replaced release is not installed is neither offered nor restored.
  ASSERT_TRUE(world.install(release_b()).ok());
  ASSERT_TRUE(world.install(release_a()).ok());
  // Installing B and then A leaves a snapshot of B replaced by A: version 2.0.0 is offered, with
  // 1.0.0 as the replacing release.
  EXPECT_EQ(get_rollback_info_command(world.machine, world.config),
            (RollbackInfo{"2.0.0", "production", "1.0.0", "production"}));
  // Once the installed version is 3.0.0, it no longer matches the snapshot's replaced release, so
  // no rollback is offered.
  testing::set_text(world.machine, platform::Hive::local_machine,
                    "SOFTWARE\\Kestrane Technologies\\Rovendal", "InstalledVersion", "3.0.0");
  EXPECT_EQ(get_rollback_info_command(world.machine, world.config), std::nullopt);
}

// A snapshot taken by a Manager that downloaded from another file-store address is still offered
// and restored: the address only matters for downloads.
TEST_F(RollbackSnapshotTest, SnapshotRecordedUnderAnotherStoreAddressIsRestored) {
  // Only the file-store address changes; both the info and the restore must still go through.
  world.config.file_store_url = "https://files.moved-store.example";
  EXPECT_EQ(get_rollback_info_command(world.machine, world.config),
            (RollbackInfo{"1.0.0", "production", "2.0.0", "production"}));
  auto rolled_back = rollback_command(world.machine, world.config, nullptr);
  ASSERT_TRUE(rolled_back.ok()) << rolled_back.error().text();
  // The command returns the metadata of release A, which is also what is recorded as installed
  // afterwards.
  EXPECT_EQ(to_json(*rolled_back).dump(),
            to_json(InstalledMetadata{"1.0.0", "production", "a1"}).dump());
  const std::vector<std::string> folders = {std::string(kEts2Plugins)};
  EXPECT_EQ(world.installed_files(folders), world.expected_files(release_a(), folders));
  EXPECT_EQ(world.installed_metadata_json(),
            to_json(InstalledMetadata{"1.0.0", "production", "a1"}).dump());
}

// The game's "bin" folder is swapped for a link to another game folder after the snapshot: the
// rollback refuses it, as install and uninstall do, and writes or deletes nothing through it.
TEST_F(RollbackSnapshotTest, LinkInTheGamesPluginPathIsRefused) {
  const std::string elsewhere = "E:\\Elsewhere";
  // A second game folder with a file of the same name that a rollback through the link would
  // overwrite.
  testing::make_game_folder(world.machine, elsewhere, SupportedGame::ets2);
  world.write_state_noise(elsewhere + "\\bin\\win_x64\\rovendal_input.dll", "not ours");
  const std::string bin = std::string(testing::kEts2Folder) + "\\bin";
  // The real bin folder is moved aside and replaced by a directory link to the other folder's bin,
  // so the snapshot's destinations now resolve outside the game folder.
  ASSERT_TRUE(world.real_files().rename(testing::win(bin), testing::win(bin + ".moved")).ok());
  ASSERT_TRUE(world.real_files()
                  .create_link(testing::win(elsewhere + "\\bin"), testing::win(bin), true)
                  .ok());
  auto rolled_back = rollback_command(world.machine, world.config, nullptr);
  ASSERT_FALSE(rolled_back.ok());
  EXPECT_TRUE(rolled_back.error().text().starts_with(
      "Euro Truck Simulator 2 plugin path resolves outside the game directory (logged to "))
      << rolled_back.error().text();
  // Nothing was written or deleted through the link: the other folder keeps exactly its two files,
  // and the tracker is still B's.
  EXPECT_EQ(world.read(elsewhere + "\\bin\\win_x64\\rovendal_input.dll"), "not ours");
  auto names = world.real_files().list_directory(testing::win(elsewhere + "\\bin\\win_x64"));
  ASSERT_TRUE(names.ok());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"eurotrucks2.exe", "rovendal_input.dll"}));
  EXPECT_EQ(world.read("C:\\Rovendal\\bin\\tracker.exe"), "tracker B");
}

}  // namespace
}  // namespace rovendal::tracker
