/*
 * Tests the emulated registry stored under the machine root. It covers values of every type
 * round-tripping across processes, the byte encodings of the value helpers, not-found errors in
 * Windows form, case-insensitive names, the 32-bit WOW6432Node view, HKEY_CURRENT_USER mapping to
 * the process account's hive, key-tree deletion through per-hive trash folders that opening
 * empties, and concurrent writers. Several tests fork children that open their own machine on the
 * same root and write to it. The parent then reopens its machine or reads directly, to see what
 * reached storage.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "machine_fixture.h"
#include "platform/registry_key_path.h"

namespace rovendal::platform {
namespace {

using testing::MachineTest;
using testing::read_host;

constexpr RegistryView k64 = RegistryView::view64;
constexpr RegistryView k32 = RegistryView::view32;
constexpr const char* kKey = "SOFTWARE\\Kestrane Technologies\\Rovendal";

// Runs `body` in a forked child process that opens its own machine on `root`; answers whether
// the child succeeded.
template <typename Body>
bool in_child_process(const std::string& root, Body body) {
  // The child exits with 0 only when its machine opens and body returns true. _exit skips this
  // test process's cleanup in the child, and the parent accepts only a normal exit with status 0.
  const pid_t child = fork();
  if (child == 0) {
    Result<std::unique_ptr<EmulatedMachine>> machine = open_emulated_windows(root);
    _exit(machine.ok() && body(**machine) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct TypedValue {
  const char* name;
  RegistryValue value;
};

// One value per type: a multi-string with an empty middle entry, binary data holding a NUL and a
// newline, a none value with empty data, and the default value, named "". The list is rebuilt on
// every call, so the writing child and the reading parent compare the same values.
std::vector<TypedValue> every_type() {
  return {
      {"Text", RegistryValue::string("C:\\Program Files\\Rovendal \xE2\x9C\x93")},
      {"Expandable", RegistryValue::string("%USERPROFILE%\\AppData", ValueType::expand_sz)},
      {"Several", RegistryValue::multi_string({"one", "", "three"})},
      {"Bytes", {ValueType::binary, std::string("\x00\xFF\x10\n", 4)}},
      {"Number", RegistryValue::dword(0xDEADBEEF)},
      {"BigEndian", RegistryValue::dword_big_endian(0x01020304)},
      {"Wide", RegistryValue::qword(0x0102030405060708ull)},
      {"Nothing", {ValueType::none, ""}},
      {"", RegistryValue::string("default value")},
  };
}

using RegistryTest = MachineTest;

// The child writes every value, and the parent reopens its machine and compares each value's type
// and raw bytes, so only what was stored can pass.
TEST_F(RegistryTest, ValuesRoundTripByTypeAcrossProcesses) {
  ASSERT_TRUE(in_child_process(root_.path(), [](EmulatedMachine& machine) {
    for (const TypedValue& v : every_type()) {
      if (!machine.registry().set_value(Hive::current_user, kKey, v.name, v.value, k64).ok()) {
        return false;
      }
    }
    return true;
  }));
  reopen();
  for (const TypedValue& v : every_type()) {
    Result<RegistryValue> read = registry().get_value(Hive::current_user, kKey, v.name, k64);
    ASSERT_TRUE(read.ok()) << v.name;
    EXPECT_EQ(read->type, v.value.type) << v.name;
    EXPECT_EQ(read->data, v.value.data) << v.name;
  }
  EXPECT_EQ(*registry().get_value(Hive::current_user, kKey, "Text", k64)->as_text(),
            "C:\\Program Files\\Rovendal \xE2\x9C\x93");
  EXPECT_EQ(*registry().get_value(Hive::current_user, kKey, "BigEndian", k64)->as_dword(),
            0x01020304u);
  Result<std::vector<std::string>> names = registry().value_names(Hive::current_user, kKey, k64);
  ASSERT_TRUE(names.ok());
  // All nine names are listed, the empty default name among them.
  EXPECT_EQ(names->size(), every_type().size());
  EXPECT_EQ(names->front(), "Text");  // in the order they were created
}

TEST_F(RegistryTest, ValueHelpersEncodeAsWindowsStoresThem) {
  // Strings are stored as 16-bit little-endian units with a 16-bit terminator. "A" plus one
  // two-unit-byte character gives 2+2+2 = 6 bytes.
  EXPECT_EQ(RegistryValue::string("A\xC3\xA9").data, std::string("A\0\xE9\0\0\0", 6));
  EXPECT_EQ(RegistryValue::string("\xF0\x9F\x9A\x9A").data,  // a surrogate pair
            std::string("\x3D\xD8\x9A\xDE\0\0", 6));
  // Each string ends with its own terminator, then one more ends the list: (2+2)*2+2 = 10 bytes.
  EXPECT_EQ(RegistryValue::multi_string({"a", "b"}).data, std::string("a\0\0\0b\0\0\0\0\0", 10));
  // A dword is four little-endian bytes, the big-endian form reverses them, and a qword is eight
  // little-endian bytes.
  EXPECT_EQ(RegistryValue::dword(1).data, std::string("\1\0\0\0", 4));
  EXPECT_EQ(RegistryValue::dword_big_endian(1).data, std::string("\0\0\0\1", 4));
  EXPECT_EQ(RegistryValue::qword(2).data, std::string("\2\0\0\0\0\0\0\0", 8));

  // As text, a multi-string's entries are joined with newlines; as_strings gives them back as a
  // list.
  EXPECT_EQ(*RegistryValue::multi_string({"a", "b"}).as_text(), "a\nb");
  EXPECT_EQ(*RegistryValue::multi_string({"a", "b"}).as_strings(),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*RegistryValue::string("x", ValueType::expand_sz).as_text(), "x");
  // Trailing NULs are dropped however many there are; a lone surrogate becomes U+FFFD.
  EXPECT_EQ(*RegistryValue({ValueType::sz, std::string("a\0\0\0\0\0", 6)}).as_text(), "a");
  EXPECT_EQ(*RegistryValue({ValueType::sz, std::string("\x00\xD8", 2)}).as_text(), "\xEF\xBF\xBD");

  // Reading a value as the wrong type fails with code 1630 and kind generic. A qword read of a
  // dword fails too, so the two widths do not stand in for each other.
  const Error wrong_type = RegistryValue::dword(1).as_text().error();
  EXPECT_EQ(wrong_type.text(), "Data of this type is not supported. (os error 1630)");
  EXPECT_EQ(wrong_type.os_code(), 1630);
  EXPECT_EQ(wrong_type.kind(), ErrorKind::generic);
  EXPECT_EQ(RegistryValue::string("1").as_dword().error().os_code(), 1630);
  EXPECT_EQ(RegistryValue::dword(1).as_qword().error().os_code(), 1630);
}

TEST_F(RegistryTest, MissingKeysAndValuesAreWindowsNotFound) {
  ASSERT_TRUE(registry()
                  .set_value(Hive::local_machine, kKey, "Present", RegistryValue::dword(1), k64)
                  .ok());
  // A missing key and a missing value under an existing key give the same error.
  const Result<RegistryValue> results[] = {
      registry().get_value(Hive::local_machine, "SOFTWARE\\Nobody", "x", k64),
      registry().get_value(Hive::local_machine, kKey, "Absent", k64),
  };
  for (const Result<RegistryValue>& result : results) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), ErrorKind::not_found);
    EXPECT_EQ(result.error().os_code(), 2);
    EXPECT_EQ(result.error().text(), "The system cannot find the file specified. (os error 2)");
  }
  EXPECT_EQ(registry().delete_value(Hive::local_machine, kKey, "Absent", k64).error().os_code(), 2);
  EXPECT_EQ(
      registry().delete_key_tree(Hive::local_machine, "SOFTWARE\\Nobody", k64).error().os_code(),
      2);
  EXPECT_EQ(registry().subkey_names(Hive::local_machine, "SOFTWARE\\Nobody", k64).error().os_code(),
            2);
  // key_exists answers false for a missing key, not an error.
  EXPECT_FALSE(*registry().key_exists(Hive::local_machine, "SOFTWARE\\Nobody", k64));
  // Deleting the empty path, the hive itself, is refused with code 5.
  EXPECT_EQ(registry().delete_key_tree(Hive::local_machine, "", k64).error().os_code(), 5);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstCase) {
  ASSERT_TRUE(registry()
                  .set_value(Hive::current_user, "Software\\MyApp", "AutoUpdate",
                             RegistryValue::dword(1), k64)
                  .ok());
  // The second write is a different case of the same key and value, so it overwrites the dword.
  // The names keep the spelling they were first created with.
  ASSERT_TRUE(registry()
                  .set_value(Hive::current_user, "SOFTWARE\\MYAPP", "AUTOUPDATE",
                             RegistryValue::dword(0), k64)
                  .ok());
  EXPECT_EQ(
      *registry().get_value(Hive::current_user, "software\\myapp", "autoupdate", k64)->as_dword(),
      0u);
  EXPECT_EQ(*registry().value_names(Hive::current_user, "Software\\MyApp", k64),
            std::vector<std::string>{"AutoUpdate"});
  // Microsoft is already present on a fresh machine.
  EXPECT_EQ(*registry().subkey_names(Hive::current_user, "SOFTWARE", k64),
            (std::vector<std::string>{"Microsoft", "MyApp"}));  // sorted ignoring case
  // Names that are awkward as host file names are still just names.
  ASSERT_TRUE(registry().create_key(Hive::current_user, "Software\\a/b\\.hidden\\100%", k64).ok());
  EXPECT_EQ(*registry().subkey_names(Hive::current_user, "Software\\A/B", k64),
            std::vector<std::string>{".hidden"});
  EXPECT_TRUE(*registry().key_exists(Hive::current_user, "software\\A/B\\.HIDDEN\\100%", k64));
}

TEST_F(RegistryTest, The32BitViewOfSoftwareIsWow6432Node) {
  // A 32-bit write under HKLM SOFTWARE lands under WOW6432Node, so a 64-bit read finds it only at
  // that path.
  ASSERT_TRUE(registry()
                  .set_value(Hive::local_machine, kKey, "View", RegistryValue::string("32"), k32)
                  .ok());
  EXPECT_EQ(*registry()
                 .get_value(Hive::local_machine,
                            "SOFTWARE\\WOW6432Node\\Kestrane Technologies\\Rovendal", "View", k64)
                 ->as_text(),
            "32");
  EXPECT_EQ(*registry().get_value(Hive::local_machine, kKey, "View", k32)->as_text(), "32");
  EXPECT_FALSE(registry().get_value(Hive::local_machine, kKey, "View", k64).ok());

  // HKEY_CURRENT_USER is one view.
  ASSERT_TRUE(
      registry().set_value(Hive::current_user, kKey, "Shared", RegistryValue::dword(7), k32).ok());
  EXPECT_EQ(*registry().get_value(Hive::current_user, kKey, "Shared", k64)->as_dword(), 7u);

  // A path that already holds wow6432node is not redirected again and keeps its spelling.
  EXPECT_EQ(registry_key_names(Hive::local_machine, "software\\wow6432node\\x", k32),
            (std::vector<std::string>{"software", "wow6432node", "x"}));
  // Empty parts from leading, trailing or doubled backslashes are dropped, and WOW6432Node is
  // inserted after SOFTWARE with this exact spelling.
  EXPECT_EQ(registry_key_names(Hive::local_machine, "\\SOFTWARE\\\\x\\", k32),
            (std::vector<std::string>{"SOFTWARE", "WOW6432Node", "x"}));
  // Only SOFTWARE is redirected; SYSTEM stays as written.
  EXPECT_EQ(registry_key_names(Hive::local_machine, "SYSTEM\\x", k32),
            (std::vector<std::string>{"SYSTEM", "x"}));
}

TEST_F(RegistryTest, CurrentUserIsTheUsersHiveOfTheProcessAccount) {
  const std::string sid = *machine_->accounts().process_user_sid();
  ASSERT_TRUE(registry()
                  .set_value(Hive::current_user, kKey, "Where", RegistryValue::string("here"), k64)
                  .ok());
  // The same value is read through HKEY_USERS under the process user's SID.
  EXPECT_EQ(*registry().get_value(Hive::users, sid + "\\" + kKey, "Where", k64)->as_text(), "here");

  // What a fresh machine has for the accounts lookups.
  Result<RegistryValue> profile = registry().get_value(
      Hive::local_machine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid,
      "ProfileImagePath", k64);
  ASSERT_TRUE(profile.ok());
  EXPECT_EQ(profile->type, ValueType::expand_sz);
  EXPECT_EQ(*profile->as_text(), "C:\\Users\\User");
  Result<RegistryValue> local = registry().get_value(
      Hive::users,
      sid + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
      "Local AppData", k64);
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(*local->as_text(), "%USERPROFILE%\\AppData\\Local");
}

TEST_F(RegistryTest, DeletingAKeyTreeTakesEverythingBelow) {
  ASSERT_TRUE(registry()
                  .set_value(Hive::current_user, "Software\\App\\Sub\\Deeper", "v",
                             RegistryValue::dword(1), k64)
                  .ok());
  ASSERT_TRUE(
      registry()
          .set_value(Hive::current_user, "Software\\Keep", "v", RegistryValue::dword(1), k64)
          .ok());
  // The path is written in a different case; the whole subtree goes, and its sibling Keep stays.
  ASSERT_TRUE(registry().delete_key_tree(Hive::current_user, "SOFTWARE\\APP", k64).ok());
  EXPECT_FALSE(*registry().key_exists(Hive::current_user, "Software\\App", k64));
  EXPECT_EQ(*registry().subkey_names(Hive::current_user, "Software", k64),
            (std::vector<std::string>{"Keep", "Microsoft"}));

  // Value names also match ignoring case, so V deletes v.
  ASSERT_TRUE(registry().delete_value(Hive::current_user, "Software\\Keep", "V", k64).ok());
  EXPECT_TRUE(registry().value_names(Hive::current_user, "Software\\Keep", k64)->empty());
}

// What a deletion that a crash cut off leaves in a hive's trash, and what someone may plant there.
struct TrashLeftover {
  // Shown by SCOPED_TRACE so a failure names its leftover.
  const char* name;
  // Fills the trash folder `trash`; `outside` is a folder beyond the machine that must stay as it
  // is.
  void (*leave)(const std::string& trash, const std::string& outside);
};

TEST_F(RegistryTest, OpeningEmptiesTheTrashOfCrashedDeletions) {
  // Cases: an empty trash, no trash folder, a leftover tree and stray file, the trash itself a
  // link outside, and a link inside the trash pointing outside.
  const TrashLeftover leftovers[] = {
      {"nothing", [](const std::string&, const std::string&) {}},
      {"no trash folder",
       [](const std::string& trash, const std::string&) { std::filesystem::remove_all(trash); }},
      {"a deleted tree with values",
       [](const std::string& trash, const std::string&) {
         std::filesystem::create_directories(trash + "/4242-0/Sub/Deeper");
         std::ofstream(trash + "/4242-0/Sub/.values.json") << "{}";
         std::ofstream(trash + "/4242-1") << "a stray file";
       }},
      {"a link to a folder outside",
       [](const std::string& trash, const std::string& outside) {
         std::filesystem::remove_all(trash);
         std::filesystem::create_directory_symlink(outside, trash);
       }},
      {"a link inside to a folder outside",
       [](const std::string& trash, const std::string& outside) {
         std::filesystem::create_directory_symlink(outside, trash + "/4242-0");
       }},
  };
  for (const TrashLeftover& leftover : leftovers) {
    SCOPED_TRACE(leftover.name);
    // A new outside folder per case, so one case's damage cannot hide another's.
    test_support::TempFolder outside("rovendal-outside");
    outside.write("keep.txt", "kept");
    // current_user keys live under HKEY_USERS, so HKLM and HKU cover both hives used below.
    for (const char* hive : {"HKLM", "HKU"})
      leftover.leave(root_.path() + "/registry/" + hive + ".trash", outside.path());
    reopen();
    for (const char* hive : {"HKLM", "HKU"}) {
      const std::string trash = root_.path() + "/registry/" + hive + ".trash";
      // symlink_status does not follow links, so a trash that is still a link fails here. Together
      // with the unchanged keep.txt, this shows links are removed, not followed.
      ASSERT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(trash))) << hive;
      EXPECT_TRUE(std::filesystem::is_empty(trash)) << hive;
    }
    EXPECT_EQ(read_host(outside.path() + "/keep.txt"), "kept");
    // Deleting goes on working through the trash.
    for (Hive hive : {Hive::local_machine, Hive::current_user}) {
      ASSERT_TRUE(registry().set_value(hive, kKey, "v", RegistryValue::dword(1), k64).ok());
      ASSERT_TRUE(registry().delete_key_tree(hive, kKey, k64).ok());
      EXPECT_FALSE(*registry().key_exists(hive, kKey, k64));
    }
  }
}

// Four processes each write 20 differently named values to the same key; all 4*20 = 80 must be
// present, so no writer's save drops another's values.
TEST_F(RegistryTest, ConcurrentWritersInSeveralProcessesLoseNoValue) {
  constexpr int kWriters = 4;
  constexpr int kValuesEach = 20;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = fork();
    if (child == 0) {
      Result<std::unique_ptr<EmulatedMachine>> machine = open_emulated_windows(root_.path());
      bool ok = machine.ok();
      for (int i = 0; ok && i < kValuesEach; ++i) {
        const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
        ok = (*machine)
                 ->registry()
                 .set_value(Hive::local_machine, kKey, name, RegistryValue::dword(i), k64)
                 .ok();
      }
      // The exit status tells the parent whether this writer's machine opened and every write
      // succeeded.
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Result<std::vector<std::string>> names = registry().value_names(Hive::local_machine, kKey, k64);
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(names->size(), static_cast<std::size_t>(kWriters * kValuesEach));
}

}  // namespace
}  // namespace rovendal::platform
