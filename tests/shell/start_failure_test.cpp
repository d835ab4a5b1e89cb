/*
 * Tests the path taken when the window fails to start. It covers reading the Windows version from
 * the registry, renaming an existing WebView2 profile folder aside under a timestamped name,
 * building the message shown to the user, and the handler that logs a note, sets the profile aside
 * and shows that message. Each test runs on a fixture machine whose Windows paths map to host
 * folders through host(), so the tests build and inspect real directories. The message and log
 * tests match exact wording, so any change to those texts must be mirrored here.
 */
#include "shell/start_failure.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "services/error_log.h"
#include "support/fixed_clock.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::shell {
namespace {

namespace fs = std::filesystem;
using platform::Hive;
using platform::RegistryValue;
using platform::RegistryView;

// The key the version reader looks under; the tests write DisplayVersion, CurrentBuild and UBR
// beneath it in the 64-bit view.
constexpr const char* kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

using test_support::FixedClock;

class StartFailureTest : public test_support::MachineFixture {
 protected:
  // Returns a choice whose folder exists on the host but holds no EBWebView profile yet, so each
  // test adds the profile state it needs; source and elevation are the texts an own-account start
  // reports.
  WebviewDataChoice choice_with_folder() {
    WebviewDataChoice choice;
    choice.folder =
        platform::WinPath("C:\\Users\\User\\AppData\\Local\\com.kestrane.rovendal-installer");
    choice.source = "local application data";
    choice.elevation = "elevated (split token)";
    fs::create_directories(host(choice.folder->text()));
    return choice;
  }
  // ASSERT inside a void helper only leaves this helper, so a failed write is recorded as a
  // failure while the calling test carries on.
  void set_version_value(const char* name, const RegistryValue& value) {
    ASSERT_TRUE(machine()
                    .registry()
                    .set_value(Hive::local_machine, kVersionKey, name, value, RegistryView::view64)
                    .ok());
  }
};

TEST_F(StartFailureTest, WindowsVersionReadsUbrOnlyAsAFourByteNumber) {
  // Starts from no key at all; the delete result is ignored because the key may be absent already,
  // and with neither name nor build present the text is unknown.
  machine().registry().delete_key_tree(Hive::local_machine, kVersionKey, RegistryView::view64).ok();
  EXPECT_EQ(windows_version_text(machine().registry()), "unknown");
  set_version_value("DisplayVersion", RegistryValue::string("24H2"));
  set_version_value("CurrentBuild", RegistryValue::string("26100"));
  // Without UBR the revision defaults to 0, giving build 26100.0.
  EXPECT_EQ(windows_version_text(machine().registry()), "24H2 build 26100.0");
  set_version_value("UBR", RegistryValue::dword(2605));
  EXPECT_EQ(windows_version_text(machine().registry()), "24H2 build 26100.2605");
  // A big-endian DWORD is still four bytes and is accepted: the stored 7 reads back as .7, so its
  // byte order is decoded rather than the type rejected.
  set_version_value("UBR", RegistryValue::dword_big_endian(7));
  EXPECT_EQ(windows_version_text(machine().registry()), "24H2 build 26100.7");
  // A string or an eight-byte QWORD is not read as the revision, which falls back to 0 as if UBR
  // were absent.
  set_version_value("UBR", RegistryValue::string("2605"));
  EXPECT_EQ(windows_version_text(machine().registry()), "24H2 build 26100.0");
  set_version_value("UBR", RegistryValue::qword(5));
  EXPECT_EQ(windows_version_text(machine().registry()), "24H2 build 26100.0");
}

// The EBWebView subfolder is renamed in place to EBWebView.unusable-<seconds> with the seconds
// from the injected clock; its contents move with it and the old name is gone afterwards.
TEST_F(StartFailureTest, RealProfileIsMovedAsideUnderTheUnixSeconds) {
  const WebviewDataChoice choice = choice_with_folder();
  fs::create_directories(host(choice.folder->text()) + "/EBWebView/Default");
  FixedClock clock(1765584000);
  const SetAsideOutcome outcome = set_aside_webview_data(choice, machine().files(), clock);
  ASSERT_TRUE(std::holds_alternative<ProfileMovedAside>(outcome));
  EXPECT_EQ(std::get<ProfileMovedAside>(outcome).new_path.text(),
            choice.folder->text() + "\\EBWebView.unusable-1765584000");
  EXPECT_TRUE(
      fs::is_directory(host(choice.folder->text()) + "/EBWebView.unusable-1765584000/Default"));
  EXPECT_FALSE(fs::exists(host(choice.folder->text()) + "/EBWebView"));
}

// Three cases that must all leave things alone: a choice without a folder, a folder with no
// EBWebView inside, and an EBWebView that is a link to another folder.
TEST_F(StartFailureTest, NothingIsSetAsideWithoutARealProfileFolder) {
  // Any clock value suits here, since every case expects nothing to be renamed.
  FixedClock clock(-5);
  WebviewDataChoice no_folder;
  EXPECT_TRUE(std::holds_alternative<NothingSetAside>(
      set_aside_webview_data(no_folder, machine().files(), clock)));

  const WebviewDataChoice choice = choice_with_folder();
  EXPECT_TRUE(std::holds_alternative<NothingSetAside>(
      set_aside_webview_data(choice, machine().files(), clock)));  // missing

  // EBWebView is made a link to another folder; the set-aside must not rename it, and the check
  // after confirms the link is still in place.
  fs::create_directories(host("C:\\Target"));
  ASSERT_TRUE(
      machine()
          .files()
          .create_link(platform::WinPath("C:\\Target"), choice.folder->join("EBWebView"), true)
          .ok());
  EXPECT_TRUE(std::holds_alternative<NothingSetAside>(
      set_aside_webview_data(choice, machine().files(), clock)));  // a junction stays
  EXPECT_TRUE(fs::is_symlink(host(choice.folder->text()) + "/EBWebView"));
}

// In these cases the message opens with the failure and, when the choice has a folder, its path;
// the rest depends on the set-aside outcome, on whether process and desktop accounts differ, and
// on the last flag, which says whether the log was written.
TEST_F(StartFailureTest, MessageNamesFolderAdviceAccountAndOnlyClaimsSavedDetailsWhenSaved) {
  WebviewDataChoice choice = choice_with_folder();
  const platform::WinPath log("C:\\Users\\User\\AppData\\Local\\Rovendal Installer\\error.log");
  const std::string head =
      "Rovendal Manager couldn't open its window because Microsoft Edge WebView2 failed to "
      "start.\n\nWebView2 data folder:\n" +
      choice.folder->text() + "\n\n";
  // After a successful move the advice is only to reopen; the moved path is not part of the text,
  // which is why a placeholder path suffices.
  EXPECT_EQ(webview_failure_message(choice, ProfileMovedAside{platform::WinPath("x")}, log, true),
            head +
                "Its old data has been set aside. Open Rovendal Manager again; it will start with "
                "fresh WebView2 data.\n\nDetails were saved for Rovendal Support in:\n" +
                log.text());

  // Different process and desktop accounts add advice naming the desktop user; with a failed
  // set-aside the advice turns to restart and repair, and with the flag false the saved-details
  // line is left out.
  choice.process_user = AccountIdentity{"PC\\Admin", "S-1-5-21-1-500"};
  choice.desktop_user = AccountIdentity{"PC\\User", "S-1-5-21-1-1001"};
  const std::string failed = webview_failure_message(choice, SetAsideFailed{"x"}, log, false);
  EXPECT_NE(
      failed.find("Restart Windows and open Rovendal Manager again. If it still fails, repair "
                  "or reinstall the Microsoft Edge WebView2 Runtime from Settings > Apps.\n\n"),
      std::string::npos);
  EXPECT_NE(failed.find("a different account from the signed-in user (PC\\User). If this keeps "
                        "happening, sign in to Windows with an administrator account and open it "
                        "from there.\n\n"),
            std::string::npos);
  EXPECT_EQ(failed.find("Details were saved"), std::string::npos);

  // An empty choice has no folder, so the whole folder section is omitted.
  const std::string no_folder =
      webview_failure_message(WebviewDataChoice{}, NothingSetAside{}, log, true);
  EXPECT_EQ(no_folder.find("WebView2 data folder:"), std::string::npos);
}

// End to end: the handler returns 1, writes a log entry whose parts are joined by ' | ', moves the
// existing profile aside and passes the message to the show callback.
TEST_F(StartFailureTest, HandlingLogsTheNoteWithTheSetAsideAndShowsTheMessage) {
  WebviewDataChoice choice = choice_with_folder();
  fs::create_directories(host(choice.folder->text()) + "/EBWebView");
  choice.process_user = AccountIdentity{"PC\\Admin", "S-1-5-21-1-500"};
  choice.desktop_user = AccountIdentity{"PC\\User", "S-1-5-21-1-1001"};
  std::string shown;
  // The fourth argument is the runtime lookup; an Error here is logged as runtime not found with
  // its text in brackets, while the last test passes a version string instead.
  const int code =
      handle_window_start_failure(machine(), choice, "no display", Error("engine missing"),
                                  [&](const std::string& text) { shown = text; });
  EXPECT_EQ(code, 1);
  // Reads the log from wherever the error-log service places it on this machine, so the path is
  // not hard-coded.
  const std::string log = read_host_file(host(services::error_log_path(machine()).text()));
  EXPECT_NE(log.find("] start Rovendal Manager window: WebView2 failed to start: no display | "
                     "WebView2 runtime: not found (engine missing) | Windows: " +
                     windows_version_text(machine().registry()) +
                     " | folder: " + choice.folder->text() + "; source: local application data;"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" | folder exists: true; profile exists: true | Elevated with a different "
                     "account from the desktop user"),
            std::string::npos)
      << log;
  // The timestamp after unusable- is not fixed in this test, so only the prefix is matched.
  EXPECT_NE(log.find("WebView2 runs as the desktop user. | old profile moved to " +
                     choice.folder->text() + "\\EBWebView.unusable-"),
            std::string::npos)
      << log;
  EXPECT_NE(shown.find("Its old data has been set aside."), std::string::npos);
  // The message ends with the log path only because the log write succeeded.
  EXPECT_TRUE(shown.ends_with("Details were saved for Rovendal Support in:\n" +
                              services::error_log_path(machine()).text()));
}

// When the log can't be written, the shown message must drop the saved-details claim and say the
// details could not be saved.
TEST_F(StartFailureTest, UnwritableLogIsNotClaimedAsSaved) {
  // A file where the log's folder should be keeps the log from being written.
  const std::string log_folder = services::error_log_path(machine()).parent()->text();
  // Creates only the parent, so a plain file can take the log folder's own name.
  fs::create_directories(fs::path(host(log_folder)).parent_path());
  std::ofstream(host(log_folder)) << "in the way";
  std::string shown;
  handle_window_start_failure(machine(), WebviewDataChoice{}, "no display", std::string("2.40.1"),
                              [&](const std::string& text) { shown = text; });
  EXPECT_EQ(shown.find("Details were saved"), std::string::npos);
  EXPECT_NE(shown.find("could not be saved"), std::string::npos);
}

}  // namespace
}  // namespace rovendal::shell
