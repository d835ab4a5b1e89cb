/*
 * Tests the error log. sanitize_log_message cuts a message to 4096 characters and turns control
 * characters into spaces. log_error appends one timestamped line to a file under LOCALAPPDATA, or
 * under TEMP when LOCALAPPDATA is unusable, and answers the message with the log's path appended.
 * The fixture's Windows paths correspond to host files, so a test can plant a file, a link or a
 * pipe at the log's name and check that logging refuses it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "services/error_log.h"
#include "support/fixed_clock.h"
#include "support/pipe_bound.h"
#include "support/temp_machine_fixture.h"

namespace rovendal::services {
namespace {

using platform::WinPath;

// The limit counts characters, not bytes. With 4095 ASCII letters followed by two two-byte
// characters, one of them is kept: 4096 characters in 4097 bytes. CR, LF, tab, NUL, DEL and the
// two-byte c1 controls each become one space, so "\r\n\t" gives three spaces, while the no-break
// space at the end stays.
TEST(SanitizeLogMessageTest, KeepsTheFirst4096CharactersWithControlsAsSpaces) {
  std::string accented;
  for (int i = 0; i < 4095; ++i)
    accented += "a";
  accented += "\xC3\xA9\xC3\xA9";  // characters 4096 and 4097 are two-byte ones
  const std::pair<std::string, std::string> cases[] = {
      {std::string(5000, 'x'), std::string(4096, 'x')},
      {accented, std::string(4095, 'a') + "\xC3\xA9"},
      {"line one\nline two\r\n\ttabbed", "line one line two   tabbed"},
      {std::string("nul\0del\x7F"
                   "c1\xC2\x85"
                   "c1 end\xC2\x9F"
                   "nbsp\xC2\xA0",
                   26),
       "nul del c1 c1 end nbsp\xC2\xA0"},
      {"C:\\Users\\J\xC3\xBCrgen", "C:\\Users\\J\xC3\xBCrgen"},
      {"", ""},
  };
  for (const auto& [message, expected] : cases) {
    EXPECT_EQ(sanitize_log_message(message), expected) << message.substr(0, 40);
  }
}

// Sets LOCALAPPDATA and TEMP to absolute folders so the log paths used below are known in advance.
class ErrorLogTest : public test_support::MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    machine().environment().set("LOCALAPPDATA", "C:\\Users\\jo\\AppData\\Local");
    machine().environment().set("TEMP", "C:\\Users\\jo\\AppData\\Local\\Temp");
  }
  std::string log_text(const std::string& windows_path) {
    return read_host_file(host(windows_path));
  }
};

// The log's expected path: a fixed subfolder of LOCALAPPDATA, or of TEMP when LOCALAPPDATA is
// unusable.
constexpr const char* kLocalLog = "C:\\Users\\jo\\AppData\\Local\\Rovendal Installer\\error.log";
constexpr const char* kTempLog =
    "C:\\Users\\jo\\AppData\\Local\\Temp\\Rovendal Installer\\error.log";

// The answer is the message with " (logged to <path>)" added, and an empty message still gets the
// suffix. Each line reads "[seconds] label: message", with newlines flattened to spaces, and the
// file ends with a line feed.
TEST_F(ErrorLogTest, LogsOneLineAndAnswersTheMessageWithTheLogsPath) {
  const std::string message = "Download failed\nsecond line";
  EXPECT_EQ(log_error(machine(), "install Rovendal", message),
            message + " (logged to " + kLocalLog + ")");
  EXPECT_EQ(log_error(machine(), "connect Steam", ""),
            std::string(" (logged to ") + kLocalLog + ")");
  // For a chained error, only the outermost context, "context first", appears in both the answer
  // and the logged line.
  const Error chained = Error("outer failure").context("context first");
  EXPECT_EQ(log_error(machine(), "rollback Rovendal", chained),
            std::string("context first (logged to ") + kLocalLog + ")");

  const std::string text = log_text(kLocalLog);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits the log on line feeds; start ends equal to text.size() only when the last byte is a
  // line feed.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the log ends with a line feed";
  const std::vector<std::string> expected = {
      "] install Rovendal: Download failed second line",
      "] connect Steam: ", "] rollback Rovendal: context first"};
  ASSERT_EQ(lines.size(), expected.size()) << text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i][0], '[');
    const std::size_t close = lines[i].find(']');
    const std::string seconds = lines[i].substr(1, close - 1);
    EXPECT_FALSE(seconds.empty());
    EXPECT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << lines[i];
    // The seconds come from the machine's clock, so this checks a lower bound rather than an exact
    // value.
    EXPECT_GT(std::stoll(seconds), 1700000000) << lines[i];
    EXPECT_EQ(lines[i].substr(close), expected[i]);
  }
}

// An empty or relative LOCALAPPDATA would put an elevated program's log wherever it was started.
TEST_F(ErrorLogTest, WithoutAUsableLocalAppDataTheTemporaryFolderHoldsTheLog) {
  // An unset, empty or relative LOCALAPPDATA each fall back to the TEMP location.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative\\folder"}) {
    if (value == nullptr)
      machine().environment().unset("LOCALAPPDATA");
    else
      machine().environment().set("LOCALAPPDATA", value);
    EXPECT_EQ(error_log_path(machine()).text(), kTempLog) << (value ? value : "(unset)");
  }
  EXPECT_EQ(log_error(machine(), "install Rovendal", "x"),
            std::string("x (logged to ") + kTempLog + ")");
}

// A plain file at the log folder's name blocks the folder. The message comes back with no path
// suffix, and the file stays empty.
TEST_F(ErrorLogTest, AnswersTheBareMessageWhenTheLogCannotBeWritten) {
  const std::string blocker = "C:\\Users\\jo\\AppData\\Local\\Rovendal Installer";
  ASSERT_TRUE(machine().files().create_directories(WinPath("C:\\Users\\jo\\AppData\\Local")).ok());
  {
    auto file = machine().files().open(WinPath(blocker), platform::OpenMode::create_new);
    ASSERT_TRUE(file.ok());
  }
  EXPECT_EQ(log_error(machine(), "install Rovendal", "it failed"), "it failed");
  EXPECT_EQ(read_host_file(host(blocker)), "");
}

// When the log's name is a link to another file, logging gives up and the link's target keeps its
// contents.
TEST_F(ErrorLogTest, NeverWritesThroughALinkAtTheLogFile) {
  ASSERT_TRUE(machine()
                  .files()
                  .create_directories(WinPath("C:\\Users\\jo\\AppData\\Local\\Rovendal Installer"))
                  .ok());
  ASSERT_TRUE(machine().files().create_directories(WinPath("C:\\Windows")).ok());
  {
    auto victim =
        machine().files().open(WinPath("C:\\Windows\\win.ini"), platform::OpenMode::create_new);
    ASSERT_TRUE(victim.ok());
    ASSERT_TRUE((*victim)->write_all("[fonts]\n").ok());
  }
  ASSERT_TRUE(machine()
                  .files()
                  .create_link(WinPath("C:\\Windows\\win.ini"), WinPath(kLocalLog), false)
                  .ok());
  EXPECT_EQ(log_error(machine(), "install Rovendal", "it failed"), "it failed");
  EXPECT_EQ(log_text("C:\\Windows\\win.ini"), "[fonts]\n");
}

// Anything but a regular file at the log's name is refused at once, whether or not something
// reads the pipe: logging must never hang the command that logs, nor feed a stranger's pipe.
TEST_F(ErrorLogTest, APipeAtTheLogIsRefusedWithoutWaiting) {
  ASSERT_TRUE(machine()
                  .files()
                  .create_directories(WinPath("C:\\Users\\jo\\AppData\\Local\\Rovendal Installer"))
                  .ok());
  const std::string pipe = host(kLocalLog);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Runs once with no reader and once with a non-blocking reader open, so that any byte written
  // would be readable.
  for (bool with_reader : {false, true}) {
    const int reader = with_reader ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const std::string answer = test_support::call_bounded_by_pipe<std::string>(
        pipe, [&] { return log_error(machine(), "install Rovendal", "it failed"); });
    EXPECT_EQ(answer, "it failed") << "reader: " << with_reader;
    if (reader >= 0) {
      char byte;
      // A read of 0 or -1 on the non-blocking end means no byte reached the pipe.
      EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing reached the pipe
      ::close(reader);
    }
  }
}

using test_support::FixedClock;

// append_error_log takes its clock and path directly. A negative time is written as 0, a positive
// one as it is, and each call appends after the previous line.
TEST_F(ErrorLogTest, AClockBefore1970WritesZero) {
  FixedClock before_1970(-86400);
  ASSERT_TRUE(
      append_error_log(machine().files(), before_1970, WinPath(kLocalLog), "label", "m").ok());
  FixedClock exact(1765584000);
  ASSERT_TRUE(append_error_log(machine().files(), exact, WinPath(kLocalLog), "label", "n").ok());
  EXPECT_EQ(log_text(kLocalLog), "[0] label: m\n[1765584000] label: n\n");
}

}  // namespace
}  // namespace rovendal::services
