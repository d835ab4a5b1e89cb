/*
 * Picks the folder where the embedded browser engine keeps its data and hands it to the engine
 * through the WEBVIEW2_USER_DATA_FOLDER environment variable. A non-empty preset variable wins.
 * Otherwise, when the process runs under another account than the desktop user, that user's local
 * application data is found through the registry's profile list and shell folders and used without
 * being created or probed. When the accounts match, or either is unknown, the process's own local
 * application data folder is created and write-probed, with a second folder name as fallback.
 * Every problem becomes a warning in the WebviewDataChoice, which the describe and unusual helpers
 * turn into one log line.
 */
#include "shell/webview_data_folder.h"

#include <algorithm>

#include <fmt/format.h>

#include "services/app_identity.h"

namespace rovendal::shell {

namespace {

using platform::EntryType;
using platform::FileSystem;
using platform::Hive;
using platform::Machine;
using platform::RegistryView;
using platform::WinPath;

// These texts fill WebviewDataChoice::source and appear after "source: " in the described line.
constexpr std::string_view kSourcePresetVariable = "WEBVIEW2_USER_DATA_FOLDER set before launch";
constexpr std::string_view kSourceDesktopUser = "desktop user's local application data";
constexpr std::string_view kSourceOwn = "local application data";

// Only A to Z are folded; every other byte, including each byte of a multi-byte UTF-8 character,
// is compared unchanged.
char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Sizes are compared first, so std::equal never reads past `b`; for example "s-1-5-21" and
// "S-1-5-21" are equal.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A missing value and a value that is not text both give no answer, so callers treat them alike;
// the 64-bit registry view is always read.
std::optional<std::string> registry_text(Machine& machine, Hive hive, const std::string& key,
                                         std::string_view name) {
  auto value = machine.registry().get_value(hive, key, name, RegistryView::view64);
  if (!value.ok())
    return std::nullopt;
  auto text = value->as_text();
  if (!text.ok())
    return std::nullopt;
  return std::move(text).value();
}

// "unknown" means no account at all, unlike a known SID whose name lookup failed, which reads
// "unknown account (S-1-...)".
std::string describe_account(const std::optional<AccountIdentity>& account) {
  if (!account)
    return "unknown";
  return fmt::format("{} ({})", account->name, account->sid);
}

// Writes and deletes one probe file in `folder`.
Result<void> probe_one(FileSystem& files, const WinPath& folder, std::uint32_t process_id) {
  // The process id in the name keeps two processes probing the same folder from meeting on the
  // same file, which create_new would refuse; pid 4242 gives ".rovendal-write-test-4242".
  const WinPath probe = folder.join(fmt::format(".rovendal-write-test-{}", process_id));
  ROVENDAL_ASSIGN_OR_RETURN(auto file, files.open(probe, platform::OpenMode::create_new));
  Result<void> written = file->write_all("ok");
  Result<void> closed = file->close();
  // Both the write and the close run before either is checked, so the handle is closed even after
  // a failed write; the write's error wins over the close's.
  if (!written.ok() || !closed.ok()) {
    files.remove_file(probe).ok();  // the probe never stays behind; this failure is dropped
    return written.ok() ? closed : written;
  }
  // On success the removal's result is the answer, so a folder that lets a file be created but not
  // deleted counts as unusable.
  return files.remove_file(probe);
}

// Creates `folder` with its parents and probes it.
Result<void> prepare_own_folder(FileSystem& files, const WinPath& folder,
                                std::uint32_t process_id) {
  // A failure to create the folders stops here before any probe; either failure makes the caller
  // move on to the fallback name.
  ROVENDAL_TRY(files.create_directories(folder));
  return probe_webview_data_folder(files, folder, process_id);
}

// The desktop user's folder is used as it is: the engine runs as that user, so this process
// neither creates nor probes it, and only says when it looks wrong.
void check_desktop_user_folder(FileSystem& files, const WinPath& folder,
                               std::vector<std::string>& warnings) {
  // Links are not followed, so a junction or symbolic link is seen as itself rather than as its
  // target. A folder that cannot be inspected, such as one not yet present, gets no warning.
  auto metadata = files.metadata(folder, /*follow_links=*/false);
  if (!metadata.ok())
    return;
  if (metadata->is_reparse_point) {
    warnings.push_back(fmt::format("{} is a link or junction", folder.text()));
  } else if (metadata->type != EntryType::directory) {
    warnings.push_back(fmt::format("{} exists but is not a folder", folder.text()));
  }
}

}  // namespace

// Without a process SID the process user stays empty; with a SID whose name cannot be found, the
// identity keeps the SID and the name "unknown account".
AccountFacts read_account_facts(platform::Accounts& accounts) {
  AccountFacts facts;
  if (auto sid = accounts.process_user_sid()) {
    facts.process_user =
        AccountIdentity{accounts.account_name(*sid).value_or("unknown account"), *sid};
  }
  facts.desktop_user = accounts.desktop_user();
  facts.elevation_type = accounts.token_elevation_type();
  return facts;
}

// Any value outside 1 to 3, or no value, reads "unknown".
std::string elevation_text(std::optional<std::uint32_t> elevation_type) {
  if (!elevation_type)
    return "unknown";
  switch (*elevation_type) {
    case 1:
      return "full token (another administrator account, Administrator Protection or UAC off)";
    case 2:
      return "elevated (split token)";
    case 3:
      return "not elevated";
    default:
      return "unknown";
  }
}

// An unknown account on either side counts as no difference, so the process then uses its own
// folder.
bool accounts_differ(const std::optional<AccountIdentity>& process_user,
                     const std::optional<AccountIdentity>& desktop_user) {
  return process_user && desktop_user &&
         !equal_ignoring_ascii_case(process_user->sid, desktop_user->sid);
}

// The SID is placed into a registry key path later, so only digits and dashes may pass.
// "S-1-5-21-7-8" passes; "S-1-", "S-1-5--8" and "S-1-5-x" each fail on an empty or non-digit
// group.
bool is_valid_sid_string(std::string_view text) {
  if (text.size() < 4 || text.size() > 184 || text.substr(0, 4) != "S-1-")
    return false;
  std::string_view rest = text.substr(4);
  // Each pass takes one group up to the next dash; the string ends well only when the last group
  // is non-empty and all digits.
  for (;;) {
    const std::size_t dash = rest.find('-');
    const std::string_view group = rest.substr(0, dash);
    if (group.empty() || !std::all_of(group.begin(), group.end(), is_ascii_digit))
      return false;
    if (dash == std::string_view::npos)
      return true;
    rest = rest.substr(dash + 1);
  }
}

std::optional<std::string> expand_user_shell_folder(std::string_view value,
                                                    const std::optional<std::string>& profile,
                                                    const platform::Environment& environment) {
  std::string expanded;
  std::size_t i = 0;
  while (i < value.size()) {
    if (value[i] != '%') {
      expanded += value[i++];
      continue;
    }
    const std::size_t close = value.find('%', i + 1);
    if (close == std::string_view::npos)
      return std::nullopt;
    const std::string_view name = value.substr(i + 1, close - i - 1);
    std::optional<std::string> replacement =
        equal_ignoring_ascii_case(name, "USERPROFILE") ? profile : environment.get(name);
    if (!replacement)
      return std::nullopt;
    expanded += *replacement;
    i = close + 1;
  }
  // "D:/data" and "c:\x" pass; a relative path or a UNC path such as "\\host\share" fails, as does
  // any "..", even inside a name like "a..b".
  const bool drive_absolute = expanded.size() >= 3 && is_ascii_letter(expanded[0]) &&
                              expanded[1] == ':' && (expanded[2] == '\\' || expanded[2] == '/');
  if (!drive_absolute || expanded.find("..") != std::string::npos)
    return std::nullopt;
  return expanded;
}

std::optional<WinPath> local_app_data_for_sid(Machine& machine, std::string_view sid) {
  if (!is_valid_sid_string(sid))
    return std::nullopt;
  // The machine hive's profile list holds each account's profile folder under its SID.
  const std::string profile_key =
      fmt::format("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\{}", sid);
  auto image_path = registry_text(machine, Hive::local_machine, profile_key, "ProfileImagePath");
  if (!image_path)
    return std::nullopt;
  // The profile path goes through the same expansion and checks, so a relative path or one with
  // ".." gives no folder at all.
  auto profile = expand_user_shell_folder(*image_path, std::string(), machine.environment());
  if (!profile)
    return std::nullopt;

  const std::string shell_folders_key = fmt::format(
      "{}\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", sid);
  // A missing shell folder value, or one that fails expansion, falls back to the profile's
  // AppData\Local below.
  if (auto local = registry_text(machine, Hive::users, shell_folders_key, "Local AppData")) {
    if (auto expanded = expand_user_shell_folder(*local, profile, machine.environment())) {
      return WinPath(*expanded);
    }
  }
  return WinPath(*profile).join("AppData").join("Local");
}

Result<void> probe_webview_data_folder(FileSystem& files, const WinPath& folder,
                                       std::uint32_t process_id) {
  // The subfolder is looked up before the folder's own probe, following links; it is probed only
  // if it already exists as a folder, and only after the folder's probe succeeded.
  const WinPath profile = folder.join(kProfileFolderName);
  auto profile_metadata = files.metadata(profile, /*follow_links=*/true);
  const bool probe_profile =
      profile_metadata.ok() && profile_metadata->type == EntryType::directory;
  ROVENDAL_TRY(probe_one(files, folder, process_id));
  if (probe_profile)
    ROVENDAL_TRY(probe_one(files, profile, process_id));
  return success();
}

WebviewDataChoice prepare_webview_data_folder(Machine& machine, const AccountFacts& accounts) {
  WebviewDataChoice choice;
  choice.process_user = accounts.process_user;
  choice.desktop_user = accounts.desktop_user;
  choice.elevation = elevation_text(accounts.elevation_type);

  // A non-empty preset is used as given: not created, not probed and not written back.
  if (auto preset = machine.environment().get(kWebviewDataVariable); preset && !preset->empty()) {
    choice.folder = WinPath(*preset);
    choice.source = kSourcePresetVariable;
    return choice;
  }

  const bool for_desktop_user = accounts_differ(choice.process_user, choice.desktop_user);
  std::optional<WinPath> base;
  if (for_desktop_user) {
    base = local_app_data_for_sid(machine, choice.desktop_user->sid);
    if (!base) {
      // Without a base the folder stays empty and the variable is left unset, so the engine falls
      // back to its own default.
      choice.warnings.push_back("could not find the desktop user's local application data folder");
      choice.source = kFrameworkDefaultText;
      return choice;
    }
  } else {
    auto own = machine.known_folders().get(platform::KnownFolder::local_app_data);
    if (!own.ok()) {
      choice.warnings.push_back("could not find the local application data folder");
      choice.source = kFrameworkDefaultText;
      return choice;
    }
    base = std::move(own).value();
  }

  const WinPath first = base->join(services::kAppIdentifier);
  const WinPath fallback = base->join(std::string(services::kAppIdentifier) + ".webview");
  FileSystem& files = machine.files();
  // The desktop user's folder has no fallback name; only the link and not-a-folder checks run, and
  // their warnings do not change the choice.
  if (for_desktop_user) {
    choice.source = kSourceDesktopUser;
    check_desktop_user_folder(files, first, choice.warnings);
    choice.folder = first;
  } else {
    choice.source = kSourceOwn;
    // The same process id names the probe file in both the first and the fallback folder.
    const std::uint32_t pid = machine.processes().current_process_id();
    Result<void> usable = prepare_own_folder(files, first, pid);
    if (usable.ok()) {
      choice.folder = first;
    } else {
      choice.warnings.push_back(fmt::format("{} can't be used ({}); using {}", first.text(),
                                            usable.error().text(), fallback.text()));
      Result<void> fallback_usable = prepare_own_folder(files, fallback, pid);
      if (!fallback_usable.ok()) {
        choice.warnings.push_back(fmt::format("{} can't be used either ({})", fallback.text(),
                                              fallback_usable.error().text()));
      }
      choice.folder = fallback;  // whether or not it worked: the engine reports what it finds
    }
  }
  // Reached only once a folder was chosen, so an engine started later by this process reads it.
  machine.environment().set(kWebviewDataVariable, choice.folder->text());
  return choice;
}

std::string describe_webview_data_folder(const WebviewDataChoice& choice) {
  std::string text =
      fmt::format("folder: {}; source: {}; elevation: {}; running as: {}; desktop user: {}",
                  choice.folder ? choice.folder->text() : std::string(kFrameworkDefaultText),
                  choice.source, choice.elevation, describe_account(choice.process_user),
                  describe_account(choice.desktop_user));
  for (const std::string& warning : choice.warnings)
    text += "; warning: " + warning;
  return text;
}

bool webview_data_choice_is_unusual(const WebviewDataChoice& choice) {
  // A matching preset choice with no warnings is never unusual, since accounts_differ is not
  // needed to pick it.
  return accounts_differ(choice.process_user, choice.desktop_user) || !choice.warnings.empty() ||
         !choice.folder;
}

}  // namespace rovendal::shell
