/*
 * Runs the built machine tool as a child process on each test's root, then checks its exit code
 * and combined output against what the registry and file fixtures hold. The tool helper gives the
 * child a pipe for standard input and one pipe shared by standard output and error. It writes the
 * given input, reads output until end of file, then reaps the child. Each test seeds state through
 * one side, either the tool or the registry and file APIs, and reads it back through the other.
 * This covers reg add, query and delete, the 32-bit view, the overwrite prompt, and the path,
 * write, read, link, mkdir and placeholder commands.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "machine_fixture.h"

// Handed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace rovendal::platform {
namespace {

using testing::MachineTest;

struct ToolRun {
  // Stays -1 when the child did not exit normally, for example when a signal killed it.
  int exit_code = -1;
  std::string output;  // standard output and error together
};

class RovendalMachineToolTest : public MachineTest {
 protected:
  // Runs the built tool on this test's root, with `input` on its standard input.
  ToolRun tool(std::vector<std::string> arguments, const std::string& input = "") {
    const std::string program = ROVENDAL_MACHINE_TOOL;
    // The program goes in as argv[0], followed by "--root" and this test's root. `arguments` is
    // taken by value, so the caller's vector is left unchanged.
    arguments.insert(arguments.begin(), {program, "--root", root_.path()});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    // posix_spawn requires argv to end with a null pointer.
    argv.push_back(nullptr);
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the read end of `in` becomes descriptor 0 and the write end of `out` becomes
    // both 1 and 2, so the two output streams arrive interleaved in one pipe.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    // The child must not keep the write end of its own stdin pipe; if it did, its reads would
    // never see end of file.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copies of the child's ends. If out[1] stayed open here, the read loop
    // below would never see end of file.
    close(in[0]);
    close(out[1]);
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // Closing the write end gives the child end of file after the input, so a prompt that reads
    // "no\n" sees nothing more after it.
    close(in[1]);
    ToolRun run;
    char buffer[4096];
    // Reads until read returns 0, once every writer of the pipe has closed it, or until it returns
    // -1.
    for (ssize_t count; (count = read(out[0], buffer, sizeof buffer)) > 0;) {
      run.output.append(buffer, static_cast<std::size_t>(count));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS is only meaningful when WIFEXITED holds.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
};

constexpr const char* kDone = "The operation completed successfully.\n";

// The type names are matched ignoring case ("reg_expand_sz"). "\0" in the data separates
// multi-string items, and dwords take decimal or 0x hex. Each value is then read back through the
// registry API in the 64-bit view.
TEST_F(RovendalMachineToolTest, RegAddWritesEveryTypeThatAnotherProcessReads) {
  const struct {
    const char* name;
    const char* type;
    const char* data;
    RegistryValue expected;
  } cases[] = {
      {"Text", "REG_SZ", "C:\\Rovendal", RegistryValue::string("C:\\Rovendal")},
      {"Expand", "reg_expand_sz", "%TEMP%\\x",
       RegistryValue::string("%TEMP%\\x", ValueType::expand_sz)},
      {"Multi", "REG_MULTI_SZ", "one\\0two", RegistryValue::multi_string({"one", "two"})},
      {"Decimal", "REG_DWORD", "42", RegistryValue::dword(42)},
      {"Hex", "REG_DWORD", "0xFFFFFFFF", RegistryValue::dword(0xFFFFFFFF)},
      {"Big", "REG_DWORD_BIG_ENDIAN", "0x01020304", RegistryValue::dword_big_endian(0x01020304)},
      {"Wide", "REG_QWORD", "0x1122334455667788", RegistryValue::qword(0x1122334455667788ull)},
      {"Bytes", "REG_BINARY", "00ff7F", {ValueType::binary, std::string("\x00\xFF\x7F", 3)}},
  };
  for (const auto& c : cases) {
    const ToolRun run = tool({"reg", "add", "HKEY_CURRENT_USER\\Software\\Seeded", "/v", c.name,
                              "/t", c.type, "/d", c.data});
    EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.output;
    EXPECT_EQ(run.output, kDone);
  }
  for (const auto& c : cases) {
    Result<RegistryValue> read =
        registry().get_value(Hive::current_user, "Software\\Seeded", c.name, RegistryView::view64);
    ASSERT_TRUE(read.ok()) << c.name;
    EXPECT_EQ(*read, c.expected) << c.name;
  }
  // 4294967296 is 2^32, one more than the largest REG_DWORD (0xFFFFFFFF, accepted above), so the
  // add must fail with exit code 1.
  EXPECT_EQ(tool({"reg", "add", "HKCU\\Software\\Seeded", "/v", "Bad", "/t", "REG_DWORD", "/d",
                  "4294967296"})
                .exit_code,
            1);
  // HKXX is not a hive name, so the key cannot be opened.
  EXPECT_EQ(tool({"reg", "add", "HKXX\\Software", "/v", "x"}).exit_code, 1);
}

TEST_F(RovendalMachineToolTest, RegQueryPrintsAsRegExeDoes) {
  ASSERT_TRUE(registry()
                  .set_value(Hive::local_machine, "SOFTWARE\\App", "Name",
                             RegistryValue::string("Rovendal"), RegistryView::view64)
                  .ok());
  ASSERT_TRUE(registry()
                  .set_value(Hive::local_machine, "SOFTWARE\\App", "Count",
                             RegistryValue::dword(26), RegistryView::view64)
                  .ok());
  ASSERT_TRUE(registry()
                  .create_key(Hive::local_machine, "SOFTWARE\\App\\Child", RegistryView::view64)
                  .ok());

  // The layout is: blank line, key path, rows indented by four spaces as name, type and data, a
  // blank line, then each subkey path. Count 26 prints as hex 0x1a.
  EXPECT_EQ(tool({"reg", "query", "HKLM\\SOFTWARE\\App"}).output,
            "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\App\n"
            "    Name    REG_SZ    Rovendal\n"
            "    Count    REG_DWORD    0x1a\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\App\\Child\n");
  // /v finds "Name" although it is asked as "NAME". The header echoes the key path as typed, while
  // the row keeps the stored name.
  EXPECT_EQ(tool({"reg", "query", "HKLM\\software\\app", "/v", "NAME"}).output,
            "\nHKEY_LOCAL_MACHINE\\software\\app\n    Name    REG_SZ    Rovendal\n\n");
  EXPECT_EQ(tool({"reg", "query", "HKLM\\SOFTWARE\\App", "/ve"}).output,
            "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\App\n    (Default)    REG_SZ    (value not set)\n\n");

  // A missing value gives exit code 1 and a single error line on the merged output.
  const ToolRun missing = tool({"reg", "query", "HKLM\\SOFTWARE\\App", "/v", "Nope"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.output,
            "ERROR: The system was unable to find the specified registry key or value.\n");
}

TEST_F(RovendalMachineToolTest, RegHonoursTheViewAndDeletes) {
  const char* key = "HKLM\\SOFTWARE\\Kestrane Technologies Limited\\Rovendal Installer";
  // /reg:32 sends HKLM\SOFTWARE into the WOW6432Node subtree, which the check below reads directly
  // in the 64-bit view.
  ASSERT_EQ(tool({"reg", "add", key, "/ve", "/d", "C:\\Rovendal", "/reg:32", "/f"}).exit_code, 0);
  EXPECT_EQ(*registry()
                 .get_value(Hive::local_machine,
                            "SOFTWARE\\WOW6432Node\\Kestrane Technologies Limited\\"
                            "Rovendal Installer",
                            "", RegistryView::view64)
                 ->as_text(),
            "C:\\Rovendal");
  EXPECT_EQ(tool({"reg", "query", key, "/ve"}).exit_code, 1);  // not in the 64-bit view

  // Without /f the tool asks, as reg.exe does.
  EXPECT_EQ(
      tool({"reg", "add", key, "/ve", "/d", "other", "/reg:32"}, "no\n").output,
      "Value (Default) exists, overwrite (Yes/No)? The operation was canceled by the user.\n");
  // delete without /f reads "y" from standard input as its confirmation.
  EXPECT_EQ(tool({"reg", "delete", key, "/reg:32"}, "y\n").exit_code, 0);
  EXPECT_FALSE(*registry().key_exists(Hive::local_machine,
                                      "SOFTWARE\\Kestrane Technologies Limited\\Rovendal Installer",
                                      RegistryView::view32));
  // The key now exists in neither view, so even a forced delete fails.
  EXPECT_EQ(tool({"reg", "delete", key, "/f"}).exit_code, 1);
}

TEST_F(RovendalMachineToolTest, SeedsFilesLinksAndPlaceholders) {
  // path maps a Windows path to the host path under the root, taking the case of the names already
  // there.
  EXPECT_EQ(tool({"path", "c:\\users\\user\\APPDATA"}).output,
            root_.path() + "/drive_c/Users/User/AppData\n");
  EXPECT_EQ(tool({"winpath", root_.path() + "/drive_c/Windows"}).output, "C:\\Windows\n");
  ASSERT_EQ(tool({"write", "C:\\Games\\ETS2\\bin\\win_x64\\eurotrucks2.exe"}, "MZ").exit_code, 0);
  EXPECT_EQ(read_file("C:\\Games\\ETS2\\bin\\win_x64\\eurotrucks2.exe"), "MZ");
  // read finds the file even though every name is given in a different case.
  EXPECT_EQ(tool({"read", "c:\\games\\ets2\\bin\\win_x64\\EUROTRUCKS2.EXE"}).output, "MZ");

  ASSERT_EQ(tool({"link", "C:\\Games", "C:\\Junction", "/J"}).exit_code, 0);
  // The second argument, false, asks for the link itself rather than its target, so the junction's
  // own reparse tag shows.
  Result<Metadata> junction = files().metadata(WinPath("C:\\Junction"), false);
  ASSERT_TRUE(junction.ok());
  EXPECT_EQ(junction->reparse_tag, kReparseTagMountPoint);

  ASSERT_EQ(tool({"mkdir", "C:\\Cloud"}).exit_code, 0);
  ASSERT_EQ(tool({"placeholder", "C:\\Cloud"}).exit_code, 0);
  EXPECT_EQ(files().metadata(WinPath("C:\\Cloud"), false)->reparse_tag,
            kReparseTagCloudPlaceholder);
}

}  // namespace
}  // namespace rovendal::platform
