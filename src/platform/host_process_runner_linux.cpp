#include "platform/host_process_runner.h"

#include "platform/command_log.h"
#include "platform/host_spawn.h"
#include "platform/name_case.h"
#include "platform/windows_command_line.h"

namespace rovendal::platform {

namespace {

std::map<std::string, std::string> child_environment(const Environment& environment,
                                                     const ProcessRequest& request) {
  std::map<std::string, std::string> variables = environment.snapshot();
  // A plain loop variable: clang 14 (the fuzz build) cannot capture a structured binding.
  for (const auto& extra : request.extra_environment) {
    // Windows variable names ignore case, so an extra "PATH" first removes a snapshot entry
    // "Path". Without this step the child would receive both.
    std::erase_if(variables, [&](const auto& entry) {
      return names_equal_ignoring_case(entry.first, extra.first);
    });
    variables[extra.first] = extra.second;
  }
  return variables;
}

// Only the names go into the log record, never the values.
std::vector<std::string> extra_names(const ProcessRequest& request) {
  std::vector<std::string> names;
  for (const auto& [name, value] : request.extra_environment)
    names.push_back(name);
  return names;
}

class HostProcessRunner final : public ProcessRunner {
 public:
  HostProcessRunner(const EmulatedPaths& paths, Environment& environment,
                    StandInPrograms& stand_ins, std::string command_log_path)
      : paths_(paths),
        environment_(environment),
        stand_ins_(stand_ins),
        command_log_path_(std::move(command_log_path)) {}

  // The record is appended before the outcome is returned. A failed append replaces the outcome
  // with its own error, even when the program ran successfully.
  Result<ProcessOutcome> run(const ProcessRequest& request) override {
    CommandRecord record = record_of(request, false);
    Result<ProcessOutcome> outcome = start(request, false);
    if (outcome.ok())
      record.exit_code = outcome->exit_code;
    else
      record.error = outcome.error().text();
    ROVENDAL_TRY(append_command_record(command_log_path_, record));
    return outcome;
  }

  // A detached start has no exit code to record. Its error, if any, is logged first and then
  // returned.
  Result<void> spawn_detached(const ProcessRequest& request) override {
    CommandRecord record = record_of(request, true);
    Result<ProcessOutcome> outcome = start(request, true);
    if (!outcome.ok())
      record.error = outcome.error().text();
    ROVENDAL_TRY(append_command_record(command_log_path_, record));
    if (!outcome.ok())
      return std::move(outcome).error();
    return success();
  }

 private:
  static CommandRecord record_of(const ProcessRequest& request, bool detached) {
    CommandRecord record;
    record.program = request.program.text();
    record.command_line = request_command_line(request);
    record.extra_environment = extra_names(request);
    record.detached = detached;
    return record;
  }

  Result<ProcessOutcome> start(const ProcessRequest& request, bool detached) {
    const std::map<std::string, std::string> environment = child_environment(environment_, request);
    if (std::shared_ptr<StandInProgram> stand_in = stand_ins_.find(request.program)) {
      const std::string line = request_command_line(request);
      std::vector<std::string> arguments = parse_windows_command_line(line);
      arguments.erase(arguments.begin());
      return stand_in->run(StandInRun{request, line, std::move(arguments), environment});
    }
    ROVENDAL_ASSIGN_OR_RETURN(HostCommand command, host_command(request, environment));
    if (!detached)
      return run_host_command(command);
    ROVENDAL_TRY(spawn_host_detached(command));
    // A detached host start yields a default ProcessOutcome with no real exit code.
    return ProcessOutcome{};
  }

  Result<HostCommand> host_command(const ProcessRequest& request,
                                   const std::map<std::string, std::string>& environment) const {
    HostCommand command;
    ROVENDAL_ASSIGN_OR_RETURN(command.program, paths_.to_host(request.program));
    // With raw_arguments, the child gets the vector parsed back from the rebuilt command line,
    // minus its first element, so it sees what a Windows program would read. Otherwise
    // request.arguments pass through unchanged.
    if (request.raw_arguments) {
      // The arguments as the program would read them back from its command line.
      command.arguments = parse_windows_command_line(request_command_line(request));
      command.arguments.erase(command.arguments.begin());
    } else {
      command.arguments = request.arguments;
    }
    // std::map iteration hands the child its variables sorted by name, as NAME=value strings.
    for (const auto& [name, value] : environment) {
      command.environment.push_back(name + "=" + value);
    }
    // A working directory that cannot be mapped to a host path stops the start before anything
    // runs.
    if (request.working_directory) {
      ROVENDAL_ASSIGN_OR_RETURN(command.working_directory,
                                paths_.to_host(*request.working_directory));
    }
    return command;
  }

  const EmulatedPaths& paths_;
  Environment& environment_;
  StandInPrograms& stand_ins_;
  std::string command_log_path_;
};

}  // namespace

std::unique_ptr<ProcessRunner> make_host_process_runner(const EmulatedPaths& paths,
                                                        Environment& environment,
                                                        StandInPrograms& stand_ins,
                                                        std::string command_log_path) {
  return std::make_unique<HostProcessRunner>(paths, environment, stand_ins,
                                             std::move(command_log_path));
}

}  // namespace rovendal::platform
