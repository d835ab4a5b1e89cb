#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/accounts.h"
#include "platform/machine.h"

namespace rovendal::shell {

// A Windows account: "DOMAIN\name" (or "unknown account") and its SID text ("S-1-5-...").
using platform::AccountIdentity;

// What the process knows of the accounts it runs under, gathered before the choice is made.
struct AccountFacts {
  std::optional<AccountIdentity> process_user;  // the process token's user
  std::optional<AccountIdentity> desktop_user;  // the user signed in to the session's desktop
  std::optional<std::uint32_t> elevation_type;  // the token's elevation type (1, 2 or 3)
};

// The process user (named "unknown account" when its SID cannot be looked up), the desktop user
// and the token's elevation type.
AccountFacts read_account_facts(platform::Accounts& accounts);

// The browser engine's data folder chosen at start. The engine keeps its profile in the folder's
// "EBWebView" subfolder. Kept for the life of the process; the start-failure handling reads it.
struct WebviewDataChoice {
  std::vector<std::string> warnings;  // every problem met, in order
  std::optional<platform::WinPath> folder;
  std::optional<AccountIdentity> process_user;
  std::optional<AccountIdentity> desktop_user;
  std::string source;
  std::string elevation;
};

inline constexpr std::string_view kWebviewDataVariable = "WEBVIEW2_USER_DATA_FOLDER";
inline constexpr std::string_view kProfileFolderName = "EBWebView";
// Where the data goes when no folder could be chosen: the browser engine's own default.
inline constexpr std::string_view kFrameworkDefaultText = "WebKitGTK default";

// "full token (...)", "elevated (split token)", "not elevated" or "unknown".
std::string elevation_text(std::optional<std::uint32_t> elevation_type);

// Both accounts known and their SIDs differ, ignoring ASCII case.
bool accounts_differ(const std::optional<AccountIdentity>& process_user,
                     const std::optional<AccountIdentity>& desktop_user);

// "S-1-" followed by one or more groups of ASCII digits separated by "-", 4 to 184 characters.
bool is_valid_sid_string(std::string_view text);

// Expands each %NAME% of a registry path value (USERPROFILE is `profile`, any other name the
// process environment's variable) and accepts only an absolute drive path without "..".
std::optional<std::string> expand_user_shell_folder(std::string_view value,
                                                    const std::optional<std::string>& profile,
                                                    const platform::Environment& environment);

// The local application data folder of the account `sid`, from its profile and its shell
// folders in the registry.
std::optional<platform::WinPath> local_app_data_for_sid(platform::Machine& machine,
                                                        std::string_view sid);

// Creates, writes "ok" to and deletes ".rovendal-write-test-{pid}" in `folder`, and then in its
// "EBWebView" subfolder when that is an existing folder. The first failure is the answer; a probe
// file that could be created is always deleted again.
Result<void> probe_webview_data_folder(platform::FileSystem& files, const platform::WinPath& folder,
                                       std::uint32_t process_id);

// Chooses the data folder, creates and probes it when it is the program's own, and sets
// WEBVIEW2_USER_DATA_FOLDER in the machine's environment when it chose one. Never fails.
WebviewDataChoice prepare_webview_data_folder(platform::Machine& machine,
                                              const AccountFacts& accounts);

// One line: "folder: ...; source: ...; elevation: ...; running as: ...; desktop user: ...",
// then "; warning: ..." for each warning.
std::string describe_webview_data_folder(const WebviewDataChoice& choice);

// The run's choice is worth a note in the error log: accounts differ, warnings, or no folder.
bool webview_data_choice_is_unusual(const WebviewDataChoice& choice);

}  // namespace rovendal::shell
