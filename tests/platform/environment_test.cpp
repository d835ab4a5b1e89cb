/*
 * Tests environment handling. It first checks EnvironmentOverlay alone: names are matched without
 * case, each keeps its first spelling, and the real process environment is never written. It then
 * checks an emulated machine from MachineTest, which seeds Windows user variables, lets an
 * "environment" seed file override or unset them, and resolves known folders from them. An
 * "accounts" seed file sets the process user, desktop user, elevation and registry profile
 * entries. Tests that write a seed file call reopen() so the machine reads it.
 */
#include <cstdlib>
#include <thread>

#include "machine_fixture.h"
#include "platform/environment_overlay.h"

namespace rovendal::platform {
namespace {

using testing::MachineTest;

TEST(EnvironmentOverlayTest, NamesIgnoreCaseAndKeepTheirFirstCase) {
  // The stored name keeps its first spelling "Path", and a later set through "PATH" changes only
  // the value, as the snapshot shows.
  EnvironmentOverlay environment(std::map<std::string, std::string>{{"Path", "C:\\Windows"}});
  EXPECT_EQ(environment.get("PATH"), "C:\\Windows");
  environment.set("PATH", "C:\\Other");
  EXPECT_EQ(environment.get("path"), "C:\\Other");
  EXPECT_EQ(environment.snapshot(), (std::map<std::string, std::string>{{"Path", "C:\\Other"}}));
  environment.set("Empty", "");
  EXPECT_EQ(environment.get("EMPTY"), "");  // empty is not unset
  // unset also matches names regardless of case.
  environment.unset("pAtH");
  EXPECT_EQ(environment.get("Path"), std::nullopt);
}

TEST(EnvironmentOverlayTest, NeverTouchesTheProcessEnvironment) {
  ASSERT_EQ(std::getenv("ROVENDAL_OVERLAY_PROBE"), nullptr);
  EnvironmentOverlay environment;
  // The writer sets values while the main thread takes snapshots. The last value "999" must win,
  // and getenv must still see nothing afterwards.
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i)
      environment.set("ROVENDAL_OVERLAY_PROBE", std::to_string(i));
  });
  for (int i = 0; i < 1000; ++i)
    (void)environment.snapshot();
  writer.join();
  EXPECT_EQ(environment.get("rovendal_overlay_probe"), "999");
  EXPECT_EQ(std::getenv("ROVENDAL_OVERLAY_PROBE"), nullptr);
}

using MachineEnvironmentTest = MachineTest;

TEST_F(MachineEnvironmentTest, SeedsTheWindowsVariablesOfTheUser) {
  Environment& environment = machine_->environment();
  const std::map<std::string, std::string> expected = {
      {"USERPROFILE", "C:\\Users\\User"},
      {"LOCALAPPDATA", "C:\\Users\\User\\AppData\\Local"},
      {"APPDATA", "C:\\Users\\User\\AppData\\Roaming"},
      {"ProgramData", "C:\\ProgramData"},
      {"TEMP", "C:\\Users\\User\\AppData\\Local\\Temp"},
      {"TMP", "C:\\Users\\User\\AppData\\Local\\Temp"},
      {"ProgramFiles", "C:\\Program Files"},
      {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
      {"SystemRoot", "C:\\Windows"},
      {"windir", "C:\\Windows"},
      {"USERNAME", "User"},
      {"COMPUTERNAME", "ROVENDAL-PC"},
      {"ROVENDAL_MACHINE_ROOT", root_.path()},
  };
  // ROVENDAL_MACHINE_ROOT equals the host folder that backs the machine, root_.path().
  for (const auto& [name, value] : expected)
    EXPECT_EQ(environment.get(name), value) << name;
  // The host's own variables are there too, for the programs the machine starts.
  EXPECT_EQ(environment.get("PATH"), std::string(std::getenv("PATH")));

  // The folders they name exist.
  for (const char* folder : {"C:\\Users\\User\\AppData\\Local\\Temp", "C:\\ProgramData",
                             "C:\\Users\\User\\Desktop", "C:\\Windows\\System32"}) {
    EXPECT_TRUE(files().metadata(WinPath(folder), true).ok()) << folder;
  }
}

TEST_F(MachineEnvironmentTest, TheSeedFileOverridesAndUnsets) {
  // The asserts below show the seed format. "NAME=" sets an empty value, and "!name" unsets a
  // variable without regard to case, so APPDATA is removed. The trailing "\r" on TEMP is not kept,
  // and only the first "=" splits a line, so Extra gets "a=b".
  root_.write("environment", "# test seed\nLOCALAPPDATA=\n!appdata\nTEMP=D:\\Temp\r\nExtra=a=b\n");
  reopen();
  Environment& environment = machine_->environment();
  EXPECT_EQ(environment.get("LOCALAPPDATA"), "");
  EXPECT_EQ(environment.get("APPDATA"), std::nullopt);
  EXPECT_EQ(environment.get("TEMP"), "D:\\Temp");
  EXPECT_EQ(environment.get("EXTRA"), "a=b");

  // An empty or removed variable makes its known folder fail with not_found, while temp follows
  // the overridden TEMP.
  KnownFolders& folders = machine_->known_folders();
  EXPECT_EQ(folders.get(KnownFolder::local_app_data).error().kind(), ErrorKind::not_found);
  EXPECT_EQ(folders.get(KnownFolder::roaming_app_data).error().kind(), ErrorKind::not_found);
  EXPECT_EQ(folders.get(KnownFolder::temp)->text(), "D:\\Temp");
}

TEST_F(MachineEnvironmentTest, KnownFoldersFollowTheEnvironment) {
  KnownFolders& folders = machine_->known_folders();
  const std::pair<KnownFolder, const char*> cases[] = {
      {KnownFolder::local_app_data, "C:\\Users\\User\\AppData\\Local"},
      {KnownFolder::roaming_app_data, "C:\\Users\\User\\AppData\\Roaming"},
      {KnownFolder::program_data, "C:\\ProgramData"},
      {KnownFolder::desktop, "C:\\Users\\User\\Desktop"},
      {KnownFolder::documents, "C:\\Users\\User\\Documents"},
      {KnownFolder::profile, "C:\\Users\\User"},
      {KnownFolder::program_files, "C:\\Program Files"},
      {KnownFolder::program_files_x86, "C:\\Program Files (x86)"},
      {KnownFolder::temp, "C:\\Users\\User\\AppData\\Local\\Temp"},
      {KnownFolder::windows, "C:\\Windows"},
      {KnownFolder::system, "C:\\Windows\\System32"},
  };
  for (const auto& [folder, path] : cases) {
    Result<WinPath> found = folders.get(folder);
    ASSERT_TRUE(found.ok()) << path;
    EXPECT_EQ(found->text(), path);
  }
  // Known folders are worked out again on each get: after USERPROFILE changes, set here through a
  // lower-case name, desktop follows it.
  machine_->environment().set("userprofile", "E:\\Home");
  EXPECT_EQ(folders.get(KnownFolder::desktop)->text(), "E:\\Home\\Desktop");
}

TEST_F(MachineEnvironmentTest, AccountsComeFromTheSeed) {
  Accounts& defaults = machine_->accounts();
  // By default the process user is ROVENDAL-PC\User, is also the desktop user, and runs elevated
  // with the full token type.
  const std::string sid = *defaults.process_user_sid();
  EXPECT_EQ(defaults.account_name(sid), "ROVENDAL-PC\\User");
  EXPECT_EQ(defaults.desktop_user()->sid, sid);
  EXPECT_TRUE(defaults.is_elevated());
  EXPECT_EQ(defaults.token_elevation_type(), kTokenElevationTypeFull);

  // The seed names the process user and SID, the desktop user and SID, and an elevation_type that
  // the asserts expect to read as kTokenElevationTypeDefault.
  root_.write("accounts",
              "user=Admin\nsid=S-1-5-21-1-2-3-500\ndesktop_user=Driver\n"
              "desktop_sid=S-1-5-21-1-2-3-1002\nelevation_type=1\n");
  reopen();
  Accounts& accounts = machine_->accounts();
  EXPECT_EQ(accounts.process_user_sid(), "S-1-5-21-1-2-3-500");
  // SID lookup ignores case, and an unknown SID gives nullopt.
  EXPECT_EQ(accounts.account_name("s-1-5-21-1-2-3-1002"), "ROVENDAL-PC\\Driver");
  EXPECT_EQ(accounts.account_name("S-1-5-21-9"), std::nullopt);
  EXPECT_EQ(accounts.desktop_user()->name, "ROVENDAL-PC\\Driver");
  EXPECT_EQ(accounts.token_elevation_type(), kTokenElevationTypeDefault);
  // USERPROFILE follows the seeded user name, and the desktop user's profile folders are created
  // as well.
  EXPECT_EQ(machine_->environment().get("USERPROFILE"), "C:\\Users\\Admin");
  EXPECT_TRUE(files().metadata(WinPath("C:\\Users\\Driver\\AppData\\Local"), true).ok());
}

TEST_F(MachineEnvironmentTest, AFreshRootSeedsTheRegistryForEveryAccount) {
  // A separate temporary folder gives a root that has never been opened, so this accounts file
  // seeds its registry on the first open.
  test_support::TempFolder other("rovendal-machine");
  other.write("accounts",
              "sid=S-1-5-21-7-1001\ndesktop_user=Driver\ndesktop_sid=S-1-5-21-7-1002\n"
              "elevation_type=unknown\nelevated=no\n");
  Result<std::unique_ptr<EmulatedMachine>> opened = open_emulated_windows(other.path());
  ASSERT_TRUE(opened.ok());
  Registry& registry = (*opened)->registry();
  const std::string list = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
  // The ProfileList entry for the desktop SID points at that user's profile folder, and the SID's
  // hive under users has a Software key.
  EXPECT_EQ(*registry
                 .get_value(Hive::local_machine, list + "S-1-5-21-7-1002", "ProfileImagePath",
                            RegistryView::view64)
                 ->as_text(),
            "C:\\Users\\Driver");
  EXPECT_TRUE(
      registry.key_exists(Hive::users, "S-1-5-21-7-1002\\Software", RegistryView::view64).value());
  // An unrecognised elevation_type leaves the type unset, and elevated=no turns elevation off.
  EXPECT_EQ((*opened)->accounts().token_elevation_type(), std::nullopt);
  EXPECT_FALSE((*opened)->accounts().is_elevated());
}

}  // namespace
}  // namespace rovendal::platform
