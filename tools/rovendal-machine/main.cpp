// rovendal-machine: seeds and inspects the emulated Windows machine the Linux build runs on.
#include <cstring>
#include <string>
#include <vector>

#include "machine_commands.h"
#include "platform/emulated_machine.h"
#include "reg_command.h"

namespace {

constexpr const char* kUsage =
    "usage: rovendal-machine [--root DIR] COMMAND ...\n"
    "  reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f] [/reg:32 | /reg:64]\n"
    "  reg query KEY [/v NAME | /ve] [/s] [/reg:32 | /reg:64]\n"
    "  reg delete KEY [/v NAME | /ve | /va] [/f] [/reg:32 | /reg:64]\n"
    "  path WINPATH | winpath HOSTPATH | mkdir WINPATH | write WINPATH < DATA | read WINPATH\n"
    "  link TARGET LINK [/J] | placeholder WINPATH [TAG] | tasks | env [NAME] | root\n"
    "The machine root is --root, else ROVENDAL_MACHINE_ROOT, else the user's default.\n";

}  // namespace

// "--root DIR" is recognised only as the first two arguments; everything after them is the command
// and its arguments.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string root;
  if (arguments.size() >= 2 && arguments[0] == "--root") {
    root = arguments[1];
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  // Bare invocation prints usage to stderr and fails with 1; an explicit --help or -h prints it to
  // stdout and succeeds with 0.
  if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
    std::fputs(kUsage, arguments.empty() ? stderr : stdout);
    return arguments.empty() ? 1 : 0;
  }
  // The machine root falls back to default_machine_root only when --root was not given.
  if (root.empty())
    root = rovendal::platform::default_machine_root();
  auto machine = rovendal::platform::open_emulated_windows(root);
  if (!machine.ok()) {
    std::fprintf(stderr, "ERROR: %s\n", machine.error().full_text().c_str());
    return 1;
  }
  const rovendal::machine_tool::ToolIo io;
  const std::string command = arguments[0];
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  // reg and root are handled here, before run_machine_command, because they need the registry or
  // the root rather than the command table.
  if (command == "reg")
    return rovendal::machine_tool::run_reg_command((*machine)->registry(), rest, io);
  if (command == "root") {
    io.print((*machine)->paths().root() + "\n");
    return 0;
  }
  const int code = rovendal::machine_tool::run_machine_command(**machine, command, rest, io);
  // A negative code means the command was unknown, so the full usage goes to stderr with exit code
  // 1.
  if (code >= 0)
    return code;
  std::fputs(kUsage, stderr);
  return 1;
}
