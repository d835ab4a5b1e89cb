/*
 * Pins the exact schtasks argument lists for creating, deleting and querying the background-update
 * task, and how the task command is built from the installer path. The command is the quoted path
 * followed by --startup. It is refused when it runs past 261 characters counted as Windows counts
 * them, when the path holds a quote or a control character, or when the path is not valid UTF-8. A
 * separate check classifies a failed schtasks run as refused access or not.
 */
#include "tracker/startup/startup_task_arguments.h"

#include <gtest/gtest.h>

namespace rovendal::tracker {
namespace {

using Arguments = std::vector<std::string>;

TEST(StartupTaskArgumentsTest, SchtasksArgumentListsAreExact) {
  EXPECT_EQ(create_startup_task_arguments(
                "\"C:\\Program Files\\Rovendal Installer\\rovendal-installer.exe\" --startup"),
            (Arguments{"/Create", "/F", "/SC", "ONLOGON", "/DELAY", "0001:00", "/RL", "HIGHEST",
                       "/TN", "Rovendal Background Update", "/TR",
                       "\"C:\\Program Files\\Rovendal Installer\\rovendal-installer.exe\" "
                       "--startup"}));
  EXPECT_EQ(delete_startup_task_arguments(),
            (Arguments{"/Delete", "/F", "/TN", "Rovendal Background Update"}));
  EXPECT_EQ(query_startup_task_arguments(),
            (Arguments{"/Query", "/TN", "Rovendal Background Update"}));
}

TEST(StartupTaskArgumentsTest, CreationReachesSchtasksAsOneArgumentPerItem) {
  const platform::WinPath schtasks("C:\\Windows\\System32\\schtasks.exe");
  // windows_command_line quotes items with spaces and escapes the inner quotes, so the whole /TR
  // value reaches schtasks as one argument.
  EXPECT_EQ(
      platform::windows_command_line(
          schtasks, create_startup_task_arguments(
                        *startup_task_command("C:\\Rovendal Manager\\rovendal-installer.exe"))),
      "\"C:\\Windows\\System32\\schtasks.exe\" /Create /F /SC ONLOGON /DELAY 0001:00 /RL HIGHEST "
      "/TN \"Rovendal Background Update\" /TR "
      "\"\\\"C:\\Rovendal Manager\\rovendal-installer.exe\\\" --startup\"");
}

TEST(StartupTaskArgumentsTest, TaskCommandQuotesThePathOrRefusesIt) {
  const std::string prefix = "C:\\";
  const std::string suffix = "\\rovendal-installer.exe";
  // "\"" + path + "\" --startup" adds 12 characters to the path.
  const std::string longest_path =
      prefix + std::string(261 - 12 - prefix.size() - suffix.size(), 'a') + suffix;
  const std::string one_too_long =
      prefix + std::string(261 - 11 - prefix.size() - suffix.size(), 'a') + suffix;
  // A character outside the Basic Multilingual Plane counts twice, as Windows counts it.
  const std::string astral_too_long =
      prefix + std::string(261 - 13 - prefix.size() - suffix.size(), 'a') + "\U0001F69A" + suffix;

  struct Case {
    std::string path;
    std::optional<std::string> command;  // nothing: refused
    std::string_view error = "";
  };
  // The refused characters include a quote, tab, newline, DEL and the C1 control U+0085. An
  // invalid byte is shown in the error as U+FFFD.
  const Case cases[] = {
      {"C:\\Rovendal\\rovendal-installer.exe",
       "\"C:\\Rovendal\\rovendal-installer.exe\" --startup"},
      {"D:\\Programme\\Überwachung\\rovendal-installer.exe",
       "\"D:\\Programme\\Überwachung\\rovendal-installer.exe\" --startup"},
      {longest_path, "\"" + longest_path + "\" --startup"},
      {one_too_long, std::nullopt,
       "Rovendal startup task command is longer than the 261 characters Task Scheduler accepts"},
      {astral_too_long, std::nullopt,
       "Rovendal startup task command is longer than the 261 characters Task Scheduler accepts"},
      {"C:\\a\"b\\rovendal-installer.exe", std::nullopt,
       "Installer executable path cannot be used in the Rovendal startup task: "
       "C:\\a\"b\\rovendal-installer.exe"},
      {"C:\\a\tb\\rovendal-installer.exe", std::nullopt,
       "Installer executable path cannot be used in the Rovendal startup task: "
       "C:\\a\tb\\rovendal-installer.exe"},
      {"C:\\a\nb\\rovendal-installer.exe", std::nullopt,
       "Installer executable path cannot be used in the Rovendal startup task: "
       "C:\\a\nb\\rovendal-installer.exe"},
      {"C:\\a\x7f"
       "b\\rovendal-installer.exe",
       std::nullopt,
       "Installer executable path cannot be used in the Rovendal startup task: "
       "C:\\a\x7f"
       "b\\rovendal-installer.exe"},
      {"C:\\a\u0085b\\rovendal-installer.exe", std::nullopt,
       "Installer executable path cannot be used in the Rovendal startup task: "
       "C:\\a\u0085b\\rovendal-installer.exe"},
      {"C:\\a\xFF"
       "b\\rovendal-installer.exe",
       std::nullopt,
       "Installer executable path is not valid Unicode: C:\\a\xEF\xBF\xBD"
       "b\\rovendal-installer.exe"},
  };
  for (const Case& c : cases) {
    Result<std::string> command = startup_task_command(c.path);
    if (c.command) {
      ASSERT_TRUE(command.ok()) << c.path << ": " << command.error().text();
      EXPECT_EQ(*command, *c.command);
    } else {
      ASSERT_FALSE(command.ok()) << c.path;
      EXPECT_EQ(command.error().text(), c.error);
    }
  }
}

TEST(StartupTaskArgumentsTest, OnlyARefusalOfAccessKeepsATaskPossiblyAlive) {
  struct Case {
    platform::ProcessOutcome outcome;
    bool refused;
  };
  // A refusal is an access-denied message in either output text, in any letter case, or the
  // numeric code shown here; a not-found message or empty output is not a refusal.
  const Case cases[] = {
      {{1, "", "ERROR: The system cannot find the file specified.\r\n"}, false},
      {{1, "", "ERROR: Access is denied.\r\n"}, true},
      {{1, "ERROR: ACCESS IS DENIED.\r\n", ""}, true},
      {{1, "", "ERROR: (0x80070005)\r\n"}, true},
      {{1, "", ""}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(schtasks_refused_access(c.outcome), c.refused) << c.outcome.standard_error;
  }
}

}  // namespace
}  // namespace rovendal::tracker
