/*
 * Tests how registered_installer_executable turns a folder registered for the installer into the
 * path of its executable, and how installer_state_dir places a state folder inside that folder.
 * The folder is read from the uninstall key's InstallLocation value or from the product key's
 * default value, in the 64-bit or 32-bit registry view. Each test registers values through the
 * temporary machine's registry, then asks through a machine whose reported current executable the
 * test controls. Malformed values, an executable run from elsewhere, and a folder reached through
 * a junction are refused with the error texts checked here.
 */
#include <gtest/gtest.h>

#include "files/hooked_file_system.h"
#include "files/installer_location.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::Hive;
using platform::RegistryValue;
using platform::RegistryView;
using platform::WinPath;

constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovendal Installer";
// The second registration place; an empty InstallLocation under kUninstallKey falls back to it.
constexpr const char* kProductKey = "SOFTWARE\\Kestrane Technologies Limited\\Rovendal Installer";
constexpr const char* kFolder = "C:\\Program Files\\Rovendal Installer";
constexpr const char* kExecutable = "C:\\Program Files\\Rovendal Installer\\rovendal-installer.exe";
constexpr const char* kNotRegistered =
    "Run Rovendal Manager from the location selected in setup. Repair or reinstall the setup "
    "package if its Windows registration is missing or incorrect";

class InstallerLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stub file with only "MZ" bytes, so the registered executable exists on disk.
    temp.write(kExecutable, "MZ");
    // Makes current_executable report this path until a test sets another.
    machine.executable = WinPath(kExecutable);
  }

  void register_folder(const RegistryValue& value, RegistryView view = RegistryView::view64,
                       const char* key = kUninstallKey) {
    // Compares pointers, so only the kUninstallKey constant itself selects InstallLocation; any
    // other key is written to its default, empty-named value.
    const char* name = key == kUninstallKey ? "InstallLocation" : "";
    ASSERT_TRUE(
        temp.machine().registry().set_value(Hive::local_machine, key, name, value, view).ok());
  }
  void register_folder(const std::string& text, RegistryView view = RegistryView::view64,
                       const char* key = kUninstallKey) {
    register_folder(RegistryValue::string(text), view, key);
  }

  // Folds both outcomes into one string, "(found PATH)" or the error text, so a single EXPECT_EQ
  // can check either.
  std::string failure() {
    auto found = registered_installer_executable(machine);
    return found.ok() ? "(found " + found->text() + ")" : found.error().text();
  }

  test_support::TempMachine temp;
  // Uses the temporary machine's own file system, with current_executable overridable through the
  // executable field.
  testing::MachineWithFiles machine{temp.machine(), temp.files()};
};

TEST_F(InstallerLocationTest, FindsTheRegisteredExecutableInEitherViewAndKey) {
  struct Case {
    std::string value;
    RegistryView view;
    const char* key;
  };
  // Quotes, a trailing separator, surrounding whitespace and forward slashes all resolve to the
  // same folder, e.g. "\"C:\\Program Files\\Rovendal Installer\\\"" yields kExecutable.
  const Case cases[] = {
      {std::string("\"") + kFolder + "\\\"", RegistryView::view64, kUninstallKey},
      {std::string("  ") + kFolder + "\t\n", RegistryView::view64, kProductKey},
      {"C:/Program Files/Rovendal Installer/", RegistryView::view32, kUninstallKey},
      {kFolder, RegistryView::view32, kProductKey},
  };
  // Clears both keys in this case's view, so a registration left by an earlier case cannot answer
  // instead.
  for (const Case& c : cases) {
    (void)temp.machine().registry().delete_key_tree(Hive::local_machine, "SOFTWARE\\Microsoft",
                                                    c.view);
    (void)temp.machine().registry().delete_key_tree(
        Hive::local_machine, "SOFTWARE\\Kestrane Technologies Limited", c.view);
    register_folder(c.value, c.view, c.key);
    auto found = registered_installer_executable(machine);
    ASSERT_TRUE(found.ok()) << c.value << ": " << found.error().text();
    EXPECT_EQ(found->text(), kExecutable);
    auto state = installer_state_dir(machine);
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(state->text(), std::string(kFolder) + "\\.rovendal-state");
    // The state folder is only named, not created.
    EXPECT_FALSE(temp.exists(state->text()));
  }
}

TEST_F(InstallerLocationTest, AnEmptyInstallLocationFallsBackToTheProductKey) {
  // A value of only spaces and a tab is treated as no value at all.
  register_folder(" \t ");
  register_folder(kFolder, RegistryView::view64, kProductKey);
  EXPECT_EQ(failure(), std::string("(found ") + kExecutable + ")");
}

TEST_F(InstallerLocationTest, AMalformedRegistrationFailsEvenWhenALaterOneWouldMatch) {
  // This valid 32-bit registration stays in place, yet each malformed 64-bit value must still fail
  // with its own message.
  register_folder(kFolder, RegistryView::view32);
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\", "Registered installer directory cannot be a drive root"},
      {"\"C:\\\\\"", "Registered installer directory cannot be a drive root"},
      {"\\\\server\\share\\Rovendal",
       "Registered installer directory must be an absolute local-drive path"},
      {"\\\\?\\C:\\Rovendal",
       "Registered installer directory must be an absolute local-drive path"},
      {"C:Rovendal", "Registered installer directory must be an absolute local-drive path"},
      {"\"\"", "Registered installer directory must be an absolute local-drive path"},
      {"C:\\Rovendal.\\bin", "Invalid Windows path component: Rovendal."},
      {"C:\\Apps\\\\Rovendal", "Invalid Windows path component: "},
      {"C:\\Apps\\CON\\Rovendal", "Reserved Windows path component: CON"},
  };
  for (const auto& [value, message] : cases) {
    register_folder(value);
    EXPECT_EQ(failure(), message) << value;
  }
  // A DWORD where a string is expected fails with an operating-system error.
  register_folder(RegistryValue::dword(1));
  EXPECT_NE(failure().find("(os error "), std::string::npos) << failure();
}

TEST_F(InstallerLocationTest, OnlyTheRegisteredExecutableItselfIsAccepted) {
  register_folder(kFolder);
  temp.write("C:\\Users\\jo\\Downloads\\rovendal-installer.exe", "MZ");
  machine.executable = WinPath("C:\\Users\\jo\\Downloads\\rovendal-installer.exe");
  EXPECT_EQ(failure(), kNotRegistered);

  // Matching ignores case and slash direction; the found path echoes the executable as it was
  // given.
  const std::string other_spelling = "c:/program files/ROVENDAL INSTALLER/rovendal-installer.exe";
  machine.executable = WinPath(other_spelling);
  EXPECT_EQ(failure(), "(found " + other_spelling + ")");
}

TEST_F(InstallerLocationTest, NoRegistrationOrAMissingExecutableIsNotTheRegisteredOne) {
  EXPECT_EQ(failure(), kNotRegistered);
  register_folder("C:\\Elsewhere\\Rovendal");
  EXPECT_EQ(failure(), kNotRegistered);
}

TEST_F(InstallerLocationTest, AFolderReachedThroughAJunctionIsRefused) {
  temp.write("C:\\Real\\Rovendal\\rovendal-installer.exe", "MZ");
  // C:\Apps becomes a junction to C:\Real, so both refusals name C:\Apps, whichever path the
  // executable runs from.
  temp.link("C:\\Real", "C:\\Apps", true);
  register_folder("C:\\Apps\\Rovendal");
  machine.executable = WinPath("C:\\Apps\\Rovendal\\rovendal-installer.exe");
  EXPECT_EQ(failure(), "Refusing to use a reparse point in an elevated install path: C:\\Apps");

  // Registered through the junction, started from the real folder.
  machine.executable = WinPath("C:\\Real\\Rovendal\\rovendal-installer.exe");
  EXPECT_EQ(failure(), "Refusing to use a reparse point in an elevated install path: C:\\Apps");
}

}  // namespace
}  // namespace rovendal
