/*
 * Tests how the WebView2 data folder is chosen before the window starts. It is the own local
 * application data folder when the process runs as the desktop user, and the desktop user's folder
 * when elevated under another account. A preset environment variable is also honoured, and
 * fallbacks and warnings apply when a folder can't be used. A chosen folder is published through
 * kWebviewDataVariable, which the fixture clears before each choice. Profile and shell-folder
 * entries are written into the fixture machine's registry to drive the lookups, and smaller tests
 * cover the write probe, SID string rules and shell-folder expansion.
 */
#include "shell/webview_data_folder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_machine_fixture.h"

namespace rovendal::shell {
namespace {

namespace fs = std::filesystem;
using platform::Hive;
using platform::RegistryValue;
using platform::RegistryView;
using platform::ValueType;

// Two accounts on one machine whose SIDs differ only in the last part; wherever a test names a
// desktop user it is kUser.
const AccountIdentity kUser{"ROVENDAL-PC\\User", "S-1-5-21-100-200-300-1001"};
const AccountIdentity kAdmin{"ROVENDAL-PC\\Admin", "S-1-5-21-100-200-300-500"};

class WebviewDataFolderTest : public test_support::MachineFixture {
 protected:
  // The process's own local application data folder as the machine's known-folder lookup reports
  // it; expected paths are built from it.
  std::string own_base() {
    auto base = machine().known_folders().get(platform::KnownFolder::local_app_data);
    EXPECT_TRUE(base.ok());
    return base->text();
  }
  // Each start chooses once; the tests choose again and again, so they forget the last choice.
  WebviewDataChoice choose(const AccountFacts& facts) {
    // Without this unset the chooser would find the folder the previous call published and treat
    // it as preset.
    machine().environment().unset(kWebviewDataVariable);
    return prepare_webview_data_folder(machine(), facts);
  }
  std::optional<std::string> variable() {
    return machine().environment().get(kWebviewDataVariable);
  }
  // Writes the ProfileList entry used to find another account's profile folder, as an expandable
  // string so variables such as %SystemDrive% can appear in it.
  void seed_profile(const std::string& sid, const std::string& image_path) {
    ASSERT_TRUE(
        machine()
            .registry()
            .set_value(Hive::local_machine,
                       "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid,
                       "ProfileImagePath", RegistryValue::string(image_path, ValueType::expand_sz),
                       RegistryView::view64)
            .ok());
  }
  // Writes the desktop user's Local AppData shell-folder value under the users hive at that SID,
  // which wins over the profile path when it expands to an absolute path.
  void seed_local_app_data(const std::string& sid, const std::string& value) {
    ASSERT_TRUE(machine()
                    .registry()
                    .set_value(Hive::users,
                               sid +
                                   "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User "
                                   "Shell Folders",
                               "Local AppData", RegistryValue::string(value, ValueType::expand_sz),
                               RegistryView::view64)
                    .ok());
  }
  // Puts a plain file where a folder is expected, creating its parents first, so a choice at that
  // path fails.
  void make_host_file(const std::string& windows_path) {
    const fs::path path = host(windows_path);
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
};

// Same account on both sides with the third field 2 gives the own folder, reported as elevated
// (split token); the folder is created, and the probe leaves it empty.
TEST_F(WebviewDataFolderTest, OwnFolderIsCreatedProbedAndAnnounced) {
  const WebviewDataChoice choice = choose(AccountFacts{kUser, kUser, 2});
  const std::string expected = own_base() + "\\com.kestrane.rovendal-installer";
  ASSERT_TRUE(choice.folder);
  EXPECT_EQ(choice.folder->text(), expected);
  EXPECT_EQ(choice.source, "local application data");
  EXPECT_EQ(choice.elevation, "elevated (split token)");
  EXPECT_TRUE(choice.warnings.empty());
  EXPECT_EQ(variable(), expected);
  EXPECT_TRUE(fs::is_directory(host(expected)));
  EXPECT_TRUE(fs::is_empty(host(expected)));  // the probe file is gone again
  // An own-folder choice without warnings is not flagged as unusual.
  EXPECT_FALSE(webview_data_choice_is_unusual(choice));
}

// A preset value is taken as it stands: it is neither created nor probed, as no host folder for
// drive D appears, and an empty value counts as unset so the normal choice resumes.
TEST_F(WebviewDataFolderTest, PresetVariableIsUsedUnchangedAndEmptyCountsAsUnset) {
  machine().environment().set(kWebviewDataVariable, "D:\\nowhere\\profile");
  WebviewDataChoice choice = prepare_webview_data_folder(machine(), AccountFacts{kUser, kUser, 2});
  EXPECT_EQ(choice.folder->text(), "D:\\nowhere\\profile");
  EXPECT_EQ(choice.source, "WEBVIEW2_USER_DATA_FOLDER set before launch");
  EXPECT_TRUE(choice.warnings.empty());
  EXPECT_FALSE(fs::exists(root() + "/drive_d"));

  machine().environment().set(kWebviewDataVariable, "");
  choice = prepare_webview_data_folder(machine(), AccountFacts{kUser, kUser, 2});
  EXPECT_EQ(choice.source, "local application data");
}

// With empty account facts the elevation is unknown. A file in place of the first folder gives one
// warning and a move to the same path plus .webview; when that fails too, a second warning is
// added but the fallback is still chosen and published.
TEST_F(WebviewDataFolderTest, UnusableFirstChoiceFallsBackWithOneWarningPerFailure) {
  const std::string first = own_base() + "\\com.kestrane.rovendal-installer";
  const std::string fallback = first + ".webview";
  make_host_file(first);
  WebviewDataChoice choice = choose(AccountFacts{});
  ASSERT_EQ(choice.warnings.size(), 1u);
  EXPECT_EQ(choice.warnings[0].rfind(first + " can't be used (", 0), 0u) << choice.warnings[0];
  EXPECT_TRUE(choice.warnings[0].ends_with("); using " + fallback)) << choice.warnings[0];
  EXPECT_EQ(choice.folder->text(), fallback);
  EXPECT_EQ(choice.elevation, "unknown");

  // Removes the fallback folder made by the previous choice so a file can take its place.
  fs::remove_all(host(fallback));
  make_host_file(fallback);
  choice = choose(AccountFacts{});
  ASSERT_EQ(choice.warnings.size(), 2u);
  EXPECT_EQ(choice.warnings[1].rfind(fallback + " can't be used either (", 0), 0u);
  EXPECT_EQ(choice.folder->text(), fallback);  // chosen even though it failed
  EXPECT_EQ(variable(), fallback);
}

// The probe has to write into the EBWebView subfolder too: making it read-only fails the probe,
// and after permissions are restored it succeeds and leaves nothing behind. The read-only step is
// skipped for root, which ignores permission bits.
TEST_F(WebviewDataFolderTest, ProbeWritesIntoAnExistingProfileFolderToo) {
  const std::string folder = own_base() + "\\com.kestrane.rovendal-installer";
  fs::create_directories(host(folder) + "/EBWebView");
  if (geteuid() != 0) {
    fs::permissions(host(folder) + "/EBWebView", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(probe_webview_data_folder(machine().files(), platform::WinPath(folder), 42).ok());
    fs::permissions(host(folder) + "/EBWebView", fs::perms::owner_all);
  }
  EXPECT_TRUE(probe_webview_data_folder(machine().files(), platform::WinPath(folder), 42).ok());
  EXPECT_TRUE(fs::is_empty(host(folder) + "/EBWebView"));
}

// Elevated as kAdmin with kUser on the desktop, the folder comes from the user's ProfileList path
// with %SystemDrive% expanded from the environment, and it is only reported, never created.
TEST_F(WebviewDataFolderTest, ElevatedUnderAnotherAccountUsesTheDesktopUsersFolderUntouched) {
  seed_profile(kUser.sid, "%SystemDrive%\\Users\\User");
  machine().environment().set("SystemDrive", "C:");
  const AccountFacts facts{kAdmin, kUser, 1};

  WebviewDataChoice choice = choose(facts);
  const std::string expected = "C:\\Users\\User\\AppData\\Local\\com.kestrane.rovendal-installer";
  EXPECT_EQ(choice.folder->text(), expected);
  EXPECT_EQ(choice.source, "desktop user's local application data");
  EXPECT_TRUE(choice.warnings.empty());
  EXPECT_FALSE(
      fs::exists(host("C:\\Users\\User\\AppData\\Local") + "/com.kestrane.rovendal-installer"));
  // Using another account's folder is flagged as unusual.
  EXPECT_TRUE(webview_data_choice_is_unusual(choice));

  // The user's shell folder wins when it expands to an absolute path.
  seed_local_app_data(kUser.sid, "%USERPROFILE%\\Local Data");
  choice = choose(facts);
  EXPECT_EQ(choice.folder->text(), "C:\\Users\\User\\Local Data\\com.kestrane.rovendal-installer");

  // A file in its place is only reported.
  make_host_file("C:\\Users\\User\\Local Data\\com.kestrane.rovendal-installer");
  choice = choose(facts);
  EXPECT_EQ(choice.warnings,
            std::vector<std::string>{
                "C:\\Users\\User\\Local Data\\com.kestrane.rovendal-installer exists but is not a "
                "folder"});
}

// A link at the desktop user's folder is reported as a warning rather than used as a folder.
TEST_F(WebviewDataFolderTest, DesktopFolderThatIsALinkIsReportedNotFollowed) {
  seed_profile(kUser.sid, "C:\\Users\\User");
  fs::create_directories(host("C:\\Elsewhere"));
  fs::create_directories(host("C:\\Users\\User\\AppData\\Local"));
  ASSERT_TRUE(machine()
                  .files()
                  .create_link(platform::WinPath("C:\\Elsewhere"),
                               platform::WinPath("C:\\Users\\User\\AppData\\Local\\com.kestrane."
                                                 "rovendal-installer"),
                               true)
                  .ok());
  const WebviewDataChoice choice = choose(AccountFacts{kAdmin, kUser, 1});
  EXPECT_EQ(choice.warnings,
            std::vector<std::string>{
                "C:\\Users\\User\\AppData\\Local\\com.kestrane.rovendal-installer is a link or "
                "junction"});
}

// Without a ProfileList entry for the desktop user no folder is set: the engine default stays,
// nothing is published, and the description lists folder, source, elevation (1 reads as full
// token), both accounts and each warning, separated by semicolons.
TEST_F(WebviewDataFolderTest, MissingDesktopProfileLeavesTheEngineDefault) {
  const WebviewDataChoice choice = choose(AccountFacts{kAdmin, kUser, 1});
  EXPECT_FALSE(choice.folder);
  EXPECT_EQ(choice.source, "WebKitGTK default");
  EXPECT_EQ(choice.warnings,
            std::vector<std::string>{"could not find the desktop user's local application data "
                                     "folder"});
  EXPECT_FALSE(variable());
  EXPECT_EQ(describe_webview_data_folder(choice),
            "folder: WebKitGTK default; source: WebKitGTK default; elevation: full token (another "
            "administrator account, Administrator Protection or UAC off); running as: "
            "ROVENDAL-PC\\Admin (S-1-5-21-100-200-300-500); desktop user: ROVENDAL-PC\\User "
            "(S-1-5-21-100-200-300-1001); warning: could not find the desktop user's local "
            "application data folder");
}

// SIDs compare without regard to letter case, and a process account with no SID is treated like
// the desktop user; the third field 3 reads as not elevated.
TEST_F(WebviewDataFolderTest, SameAccountInOtherLetterCaseOrUnknownProcessUserUsesOwnFolder) {
  const AccountIdentity lower{"x", "s-1-5-21-100-200-300-1001"};
  for (const AccountFacts& facts : {AccountFacts{lower, kUser, 3}, AccountFacts{{}, kUser, 3}}) {
    const WebviewDataChoice choice = choose(facts);
    EXPECT_EQ(choice.source, "local application data");
    EXPECT_EQ(choice.elevation, "not elevated");
  }
}

// A valid SID starts with upper-case S-1-, has at least one more part, and holds only decimal
// digits between single dashes; 184 characters in all are accepted while 185 are rejected.
TEST(WebviewDataRulesTest, SidStrings) {
  const std::pair<std::string, bool> cases[] = {
      {"S-1-5", true},
      {"S-1-5-21-1-2-3-1001", true},
      {"S-1-", false},
      {"S-1-5-", false},
      {"S-1-5--1", false},
      {"s-1-5", false},
      {"S-1-5-2a", false},
      {"S-1-" + std::string(180, '1'), true},
      {"S-1-" + std::string(181, '1'), false},
  };
  for (const auto& [text, valid] : cases)
    EXPECT_EQ(is_valid_sid_string(text), valid) << text;
}

class ExpandTest : public test_support::MachineFixture {};

// %USERPROFILE% expands from the given profile path and other names from the environment, with
// names matched in any case and slashes kept; unknown or unterminated variables, relative paths, a
// bare drive, .. segments and UNC paths all yield nothing, as does %USERPROFILE% with no profile.
TEST_F(ExpandTest, ShellFolderValuesExpandOnlyToAbsoluteDrivePaths) {
  machine().environment().set("SystemDrive", "C:");
  const std::optional<std::string> profile = "C:\\Users\\User";
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"%USERPROFILE%\\AppData\\Local", "C:\\Users\\User\\AppData\\Local"},
      {"%userprofile%/x", "C:\\Users\\User/x"},
      {"%SystemDrive%\\Data", "C:\\Data"},
      {"D:\\Plain", "D:\\Plain"},
      {"%NO_SUCH_VARIABLE%\\x", std::nullopt},
      {"%USERPROFILE\\x", std::nullopt},
      {"Relative\\x", std::nullopt},
      {"C:", std::nullopt},
      {"%USERPROFILE%\\..\\Other", std::nullopt},
      {"\\\\server\\share", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(expand_user_shell_folder(value, profile, machine().environment()), expected) << value;
  }
  EXPECT_EQ(expand_user_shell_folder("%USERPROFILE%\\x", std::nullopt, machine().environment()),
            std::nullopt);
}

}  // namespace
}  // namespace rovendal::shell
