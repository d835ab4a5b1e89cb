/*
 * Carries out the machine tool's subcommands other than reg against an EmulatedMachine. Each
 * command checks its argument count, maps Windows paths through the machine's path or file layer,
 * and prints through ToolIo. Failures print "ERROR: " and the error's full text and return 1, and
 * a wrong argument count prints a usage line and returns 1. run_machine_command returns -1 for a
 * name it does not know, so its caller can show the whole usage text.
 */
#include "machine_commands.h"

#include <cstdlib>

#include "platform/host_reparse_points.h"
#include "platform/name_case.h"

namespace rovendal::machine_tool {

using platform::EmulatedMachine;
using platform::WinPath;

namespace {

int fail(const ToolIo& io, const Error& error) {
  io.error("ERROR: " + error.full_text() + "\n");
  return 1;
}

int usage(const ToolIo& io, const std::string& text) {
  io.error("usage: rovendal-machine " + text + "\n");
  return 1;
}

// Missing parent folders are created first, so writing into a new folder succeeds. A path without
// a parent skips that step.
int write_from_input(EmulatedMachine& machine, const WinPath& path, const ToolIo& io) {
  if (std::optional<WinPath> parent = path.parent()) {
    if (Result<void> made = machine.files().create_directories(*parent); !made.ok()) {
      return fail(io, made.error());
    }
  }
  Result<std::unique_ptr<platform::File>> file =
      machine.files().open(path, platform::OpenMode::create_or_truncate);
  if (!file.ok())
    return fail(io, file.error());
  char buffer[65536];
  // Standard input is copied in 64 KiB blocks until fread returns zero.
  while (std::size_t count = std::fread(buffer, 1, sizeof buffer, io.in)) {
    if (Result<void> written = (*file)->write_all(std::string_view(buffer, count)); !written.ok()) {
      return fail(io, written.error());
    }
  }
  // Closing is checked separately because a file can report a failure only when it is closed.
  if (Result<void> closed = (*file)->close(); !closed.ok())
    return fail(io, closed.error());
  return 0;
}

// Copies the file to standard output in 64 KiB blocks. A read that returns zero bytes marks the
// end and gives exit code 0.
int read_to_output(EmulatedMachine& machine, const WinPath& path, const ToolIo& io) {
  Result<std::unique_ptr<platform::File>> file =
      machine.files().open(path, platform::OpenMode::read);
  if (!file.ok())
    return fail(io, file.error());
  std::byte buffer[65536];
  while (true) {
    Result<std::size_t> count = (*file)->read(buffer);
    if (!count.ok())
      return fail(io, count.error());
    if (*count == 0)
      return 0;
    std::fwrite(buffer, 1, *count, io.out);
  }
}

// Prints one line per task with its fields separated by tabs, in the order name, schedule, delay,
// run level, command.
int list_tasks(EmulatedMachine& machine, const ToolIo& io) {
  Result<std::vector<platform::ScheduledTask>> tasks = machine.task_store().read();
  if (!tasks.ok())
    return fail(io, tasks.error());
  for (const platform::ScheduledTask& task : *tasks) {
    io.print(task.name + "\t" + task.schedule + "\t" + task.delay + "\t" + task.run_level + "\t" +
             task.command + "\n");
  }
  return 0;
}

// With exactly one argument, prints that variable's value, or prints nothing and returns 1 when it
// is unset. With any other count, zero or more than one, every variable is printed as NAME=VALUE.
int print_environment(EmulatedMachine& machine, const std::vector<std::string>& arguments,
                      const ToolIo& io) {
  if (arguments.size() == 1) {
    std::optional<std::string> value = machine.environment().get(arguments[0]);
    if (!value)
      return 1;
    io.print(*value + "\n");
    return 0;
  }
  for (const auto& [name, value] : machine.environment().snapshot()) {
    io.print(name + "=" + value + "\n");
  }
  return 0;
}

}  // namespace

int run_machine_command(EmulatedMachine& machine, const std::string& command,
                        const std::vector<std::string>& arguments, const ToolIo& io) {
  const std::size_t count = arguments.size();
  if (command == "path") {
    if (count != 1)
      return usage(io, "path WINPATH");
    Result<std::string> host = machine.paths().to_host(WinPath(arguments[0]));
    if (!host.ok())
      return fail(io, host.error());
    io.print(*host + "\n");
    return 0;
  }
  if (command == "winpath") {
    // Only an absolute host path, one starting with '/', is accepted.
    if (count != 1 || arguments[0].empty() || arguments[0][0] != '/') {
      return usage(io, "winpath /ABSOLUTE/HOST/PATH");
    }
    io.print(machine.paths().to_windows(arguments[0]).text() + "\n");
    return 0;
  }
  if (command == "mkdir") {
    if (count != 1)
      return usage(io, "mkdir WINPATH");
    Result<void> made = machine.files().create_directories(WinPath(arguments[0]));
    return made.ok() ? 0 : fail(io, made.error());
  }
  if (command == "write") {
    if (count != 1)
      return usage(io, "write WINPATH < CONTENT");
    return write_from_input(machine, WinPath(arguments[0]), io);
  }
  if (command == "read") {
    if (count != 1)
      return usage(io, "read WINPATH");
    return read_to_output(machine, WinPath(arguments[0]), io);
  }
  if (command == "link") {
    // A third argument counts only when its name_case_key form is "/J". Three arguments with any
    // other third one fall through to the usage error.
    const bool junction = count == 3 && platform::name_case_key(arguments[2]) == "/J";
    if (count != 2 && !junction)
      return usage(io, "link TARGET LINK [/J]");
    Result<void> made =
        machine.files().create_link(WinPath(arguments[0]), WinPath(arguments[1]), junction);
    return made.ok() ? 0 : fail(io, made.error());
  }
  if (command == "placeholder") {
    if (count != 1 && count != 2)
      return usage(io, "placeholder WINPATH [TAG]");
    // strtoul with base 0 reads "0x..." as hex, a leading 0 as octal and anything else as decimal.
    // Text it cannot parse gives tag 0.
    const std::uint32_t tag =
        count == 2 ? static_cast<std::uint32_t>(std::strtoul(arguments[1].c_str(), nullptr, 0))
                   : platform::kReparseTagCloudPlaceholder;
    // The tag is planted on the mapped host path directly rather than through the machine's file
    // layer.
    Result<std::string> host = machine.paths().to_host(WinPath(arguments[0]));
    if (!host.ok())
      return fail(io, host.error());
    Result<void> planted = platform::plant_reparse_tag(*host, tag);
    return planted.ok() ? 0 : fail(io, planted.error());
  }
  if (command == "tasks")
    return list_tasks(machine, io);
  if (command == "env")
    return print_environment(machine, arguments, io);
  // -1 means the name is not one of these commands.
  return -1;
}

}  // namespace rovendal::machine_tool
