/*
 * Tests how a toast notification is shown through PowerShell. The two texts are first stripped of
 * control characters and then put in the ROVENDAL_TOAST_TITLE and ROVENDAL_TOAST_MESSAGE
 * environment variables. The fixed script passed with -Command reads them from there, so neither
 * text ever appears in the command line. The tests also cover a failed start, which is only
 * logged, and toast_texts_of, which recognises this exact request and gives the texts back from an
 * environment.
 */
#include "services/toast.h"

#include <gtest/gtest.h>

#include "services/error_log.h"
#include "support/recording_machine.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::services {
namespace {

// The texts are read as [string]$env:... values and assigned to InnerText, so the script itself is
// the same for every title and message.
TEST(ToastScriptTest, IsTheSevenLineScriptReadingBothTextsFromTheEnvironment) {
  const std::string expected =
      "[Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType = "
      "WindowsRuntime] | Out-Null\n"
      "[Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, ContentType = "
      "WindowsRuntime] | Out-Null\n"
      "$template = [Windows.UI.Notifications.ToastNotificationManager]::GetTemplateContent("
      "[Windows.UI.Notifications.ToastTemplateType]::ToastText02)\n"
      "$template.SelectSingleNode('//text[@id=1]').InnerText = [string]$env:ROVENDAL_TOAST_TITLE\n"
      "$template.SelectSingleNode('//text[@id=2]').InnerText = "
      "[string]$env:ROVENDAL_TOAST_MESSAGE\n"
      "$toast = [Windows.UI.Notifications.ToastNotification]::new($template)\n"
      "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('Rovendal')."
      "Show($toast)";
  EXPECT_EQ(toast_script(), expected);
}

// Only the listed control characters are dropped. Ordinary multi-byte sequences stay byte for
// byte, and so does an empty input.
TEST(ToastScriptTest, StripControlCharactersDropsC0DelAndC1Only) {
  const std::pair<std::string, std::string> cases[] = {
      {"line one\nline two", "line oneline two"},
      {"a\tb\rc\x7f"
       "d",
       "abcd"},
      {"x\xc2\x85y\xc2\x9f", "xy"},                                              // U+0085, U+009F
      {"caf\xc3\xa9 \xc2\xa0\xe2\x80\x99", "caf\xc3\xa9 \xc2\xa0\xe2\x80\x99"},  // kept
      {"don't", "don't"},
      {"", ""},
      {"\xff\xc2", "\xff\xc2"},  // stray bytes are not characters and stay
  };
  // Each case is checked independently, so one failure doesn't hide the rest.
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(strip_control_characters(input), expected);
}

// MachineFixture provides machine(), host() and read_host_file for a temporary machine root.
class ToastTest : public test_support::MachineFixture {};

TEST_F(ToastTest, StartsPowerShellByAbsolutePathWithTextsOnlyInTheEnvironment) {
  // RecordingMachine wraps the fixture's machine and keeps each process request in
  // recorder().requests.
  test_support::RecordingMachine recording(machine());
  // The title holds quotes, a command separator, a newline and a $() subexpression. Only the
  // newline should be removed on the way to the environment.
  const std::string hostile = "it's'; Remove-Item C:\\ -Recurse; '\n$(evil)";
  show_toast_notification(recording, hostile, "two\nlines");
  // One notification means exactly one process start.
  ASSERT_EQ(recording.recorder().requests.size(), 1u);
  const platform::ProcessRequest& request = recording.recorder().requests[0];
  // The full path is given rather than a bare program name, so the program isn't located through
  // PATH.
  EXPECT_EQ(request.program.text(),
            "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  EXPECT_EQ(request.arguments,
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden",
                                      "-Command", toast_script()}));
  EXPECT_TRUE(request.hide_window);
  // The expected title is the input with only the newline dropped: the quotes and $(evil) arrive
  // unchanged.
  EXPECT_EQ(request.extra_environment.at("ROVENDAL_TOAST_TITLE"),
            "it's'; Remove-Item C:\\ -Recurse; '$(evil)");
  EXPECT_EQ(request.extra_environment.at("ROVENDAL_TOAST_MESSAGE"), "twolines");
}

TEST_F(ToastTest, AFailedStartIsOnlyLogged) {
  test_support::RecordingMachine recording(machine());
  // Setting the recorder's failure makes the start fail with an I/O error whose OS code is 2.
  recording.recorder().failure = Error::io(2, "The system cannot find the file specified.");
  show_toast_notification(recording, "Title", "Message");
  // The failure shows up only as a line in the error log: the label, the message, then "(os error
  // 2)".
  const std::string log = read_host_file(host(error_log_path(machine()).text()));
  EXPECT_NE(log.find("] show Windows notification: The system cannot find the file specified. "
                     "(os error 2)\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace rovendal::services

namespace rovendal::services {
namespace {

// The request is built by toast_process_request itself, so recognition is checked against the
// exact shape the service produces.
TEST(ToastTextsTest, OnlyTheToastRunIsRecognisedAndItsTextsComeFromTheEnvironment) {
  const platform::ProcessRequest request =
      toast_process_request(platform::WinPath("C:\\x\\powershell.exe"), "Title", "Message");
  std::map<std::string, std::string> environment = request.extra_environment;
  // An extra variable such as PATH doesn't stop recognition, because only the two toast variables
  // are read.
  environment["PATH"] = "C:\\Windows";
  const auto texts = toast_texts_of(request.arguments, environment);
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->title, "Title");
  EXPECT_EQ(texts->message, "Message");

  std::vector<std::string> other = request.arguments;
  // Appending to the script makes it differ from toast_script(), so the run is no longer
  // recognised.
  other.back() += "\nStart-Process calc";
  EXPECT_FALSE(toast_texts_of(other, environment));
  EXPECT_FALSE(toast_texts_of({"-Command", "Get-Date"}, environment));
}

}  // namespace
}  // namespace rovendal::services
