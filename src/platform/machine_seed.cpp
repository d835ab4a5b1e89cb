/*
 * Builds what a newly created emulated Windows machine already holds: the logon environment
 * variables, the standard system and profile folders, and registry entries for each user plus the
 * Windows version, all from one AccountSeed. profile_folder gives the "C:\Users\<name>" path that
 * the other three functions share, so folders, variables and ProfileImagePath agree for the same
 * name. seeded_users chooses registry users by SID, while create_standard_folders chooses profile
 * folders by user name.
 */
#include "platform/machine_seed.h"

#include <vector>

namespace rovendal::platform {

namespace {

// Ends in a backslash so the SID can be appended directly: sid "X" gives "...\ProfileList\X".
constexpr const char* kProfileList =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
// Starts with a backslash because it follows the SID under HKEY_USERS: sid "X" gives
// "X\Software\...\User Shell Folders".
constexpr const char* kUserShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// A user who gets registry entries: the profile folder name and the SID that keys the entries.
struct SeededUser {
  std::string name;
  std::string sid;
};

// The process user and, when it is another account, the desktop user.
std::vector<SeededUser> seeded_users(const AccountSeed& accounts) {
  std::vector<SeededUser> users;
  // A process user with an empty SID gets no registry entries.
  if (!accounts.sid.empty())
    users.push_back({accounts.user, accounts.sid});
  // The desktop user is added only when it has an identity whose SID differs from the process
  // user's, so one account is never seeded twice.
  if (std::optional<AccountIdentity> desktop = accounts.desktop_identity();
      desktop && desktop->sid != accounts.sid) {
    users.push_back({accounts.desktop_user_name(), desktop->sid});
  }
  return users;
}

}  // namespace

// No check on `user`; an empty name gives "C:\Users\".
std::string profile_folder(const std::string& user) {
  return "C:\\Users\\" + user;
}

// Built only from the process user. COMPUTERNAME and USERDOMAIN both take accounts.domain.
// Example: user "player" gives APPDATA "C:\Users\player\AppData\Roaming" and HOMEPATH
// "\Users\player".
std::map<std::string, std::string> windows_environment(const AccountSeed& accounts) {
  const std::string profile = profile_folder(accounts.user);
  return {
      {"ALLUSERSPROFILE", "C:\\ProgramData"},
      {"APPDATA", profile + "\\AppData\\Roaming"},
      {"COMPUTERNAME", accounts.domain},
      {"HOMEDRIVE", "C:"},
      {"HOMEPATH", "\\Users\\" + accounts.user},
      {"LOCALAPPDATA", profile + "\\AppData\\Local"},
      {"OS", "Windows_NT"},
      {"ProgramData", "C:\\ProgramData"},
      {"ProgramFiles", "C:\\Program Files"},
      {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
      {"ProgramW6432", "C:\\Program Files"},
      {"PUBLIC", "C:\\Users\\Public"},
      {"SystemDrive", "C:"},
      {"SystemRoot", "C:\\Windows"},
      {"TEMP", profile + "\\AppData\\Local\\Temp"},
      {"TMP", profile + "\\AppData\\Local\\Temp"},
      {"USERDOMAIN", accounts.domain},
      {"USERNAME", accounts.user},
      {"USERPROFILE", profile},
      {"windir", "C:\\Windows"},
  };
}

// Stops at the first folder that cannot be created; folders made before that point stay.
Result<void> create_standard_folders(FileSystem& files, const AccountSeed& accounts) {
  for (const char* folder : {"C:\\Windows\\System32", "C:\\ProgramData", "C:\\Program Files",
                             "C:\\Program Files (x86)", "C:\\Users\\Public"}) {
    ROVENDAL_TRY(files.create_directories(WinPath(folder)));
  }
  // Users are told apart by name here, unlike seed_registry, which compares SIDs.
  std::vector<std::string> names = {accounts.user};
  if (accounts.desktop_user_name() != accounts.user)
    names.push_back(accounts.desktop_user_name());
  for (const std::string& name : names) {
    const WinPath profile(profile_folder(name));
    for (const char* folder :
         {"AppData\\Local\\Temp", "AppData\\Roaming", "Desktop", "Documents"}) {
      ROVENDAL_TRY(files.create_directories(profile.join(folder)));
    }
  }
  return success();
}

Result<void> seed_registry(Registry& registry, const AccountSeed& accounts) {
  // Every value is written to the 64-bit view.
  constexpr RegistryView view = RegistryView::view64;
  for (const SeededUser& user : seeded_users(accounts)) {
    ROVENDAL_TRY(registry.set_value(
        Hive::local_machine, kProfileList + user.sid, "ProfileImagePath",
        RegistryValue::string(profile_folder(user.name), ValueType::expand_sz), view));
    // Stored as REG_EXPAND_SZ with %USERPROFILE% left unexpanded.
    ROVENDAL_TRY(registry.set_value(
        Hive::users, user.sid + kUserShellFolders, "Local AppData",
        RegistryValue::string("%USERPROFILE%\\AppData\\Local", ValueType::expand_sz), view));
  }
  ROVENDAL_TRY(registry.set_value(Hive::local_machine, kCurrentVersion, "DisplayVersion",
                                  RegistryValue::string("24H2"), view));
  ROVENDAL_TRY(registry.set_value(Hive::local_machine, kCurrentVersion, "CurrentBuild",
                                  RegistryValue::string("26100"), view));
  // UBR is a REG_DWORD; the other version values are REG_SZ.
  ROVENDAL_TRY(registry.set_value(Hive::local_machine, kCurrentVersion, "UBR",
                                  RegistryValue::dword(2605), view));
  // The last write's result is returned directly, so its failure reaches the caller like the
  // earlier ones.
  return registry.set_value(Hive::local_machine, kCurrentVersion, "ProductName",
                            RegistryValue::string("Windows 10 Pro"), view);
}

}  // namespace rovendal::platform
