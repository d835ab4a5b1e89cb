/*
 * Table-driven check of read_command_line. Each case gives an argument list and the expected mode
 * and three flags. The cases show the precedence uninstall, register_startup, unregister_startup,
 * background, then windowed. They also show that --startup and the two installer-update flags are
 * read alongside whichever mode wins.
 */
#include "shell/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rovendal::shell {
namespace {

// One expectation per argument list. The three flags are independent of the mode.
struct ModeCase {
  std::vector<std::string> arguments;
  StartMode mode;
  bool startup;
  bool installer_updated;
  bool installer_update_failed;
};

// In {"x", "--startup", "--uninstall-rovendal", "--background"}, uninstall beats background
// whatever the order, and startup is still true. A repeated --background gives background with
// startup false. The first element counts too, so {"--uninstall-rovendal"} alone means uninstall.
TEST(CommandLineTest, FirstJobInPrecedenceOrderDecidesAndSwitchesMatchWholeArguments) {
  const ModeCase cases[] = {
      {{"rovendal-installer.exe"}, StartMode::windowed, false, false, false},
      {{"x", "--startup", "--uninstall-rovendal", "--background"},
       StartMode::uninstall,
       true,
       false,
       false},
      {{"x", "--unregister-startup", "--register-startup"},
       StartMode::register_startup,
       false,
       false,
       false},
      {{"x", "--unregister-startup", "--background"},
       StartMode::unregister_startup,
       false,
       false,
       false},
      {{"x", "--background", "--startup"}, StartMode::background, true, false, false},
      {{"x", "--background", "--background"}, StartMode::background, false, false, false},
      // Only the exact, whole argument counts.
      {{"x", "--Background"}, StartMode::windowed, false, false, false},
      {{"x", "--background=1"}, StartMode::windowed, false, false, false},
      {{"x", "background", "-uninstall-rovendal"}, StartMode::windowed, false, false, false},
      {{"x", " --startup"}, StartMode::windowed, false, false, false},
      // The program path is an argument like any other.
      {{"--uninstall-rovendal"}, StartMode::uninstall, false, false, false},
      {{"x", "--installer-update-failed", "--installer-updated"},
       StartMode::windowed,
       false,
       true,
       true},
  };
  for (const ModeCase& c : cases) {
    // Each failure report names the argument list that produced it.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = read_command_line(c.arguments);
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.startup, c.startup);
    EXPECT_EQ(line.installer_updated, c.installer_updated);
    EXPECT_EQ(line.installer_update_failed, c.installer_update_failed);
  }
}

}  // namespace
}  // namespace rovendal::shell
