/*
 * Serialises a CommandRecord as one JSON object on a single line, with its keys in a fixed order,
 * and appends it with a trailing newline to the command log.
 */
#include "platform/command_log.h"

#include <nlohmann/json.hpp>

#include "platform/host_file_io.h"

namespace rovendal::platform {

std::string command_record_json(const CommandRecord& record) {
  nlohmann::ordered_json line = {
      {"program", record.program},
      {"command_line", record.command_line},
      {"extra_environment", record.extra_environment},
      {"detached", record.detached},
      {"exit_code", record.exit_code ? nlohmann::ordered_json(*record.exit_code) : nullptr},
  };
  // The "error" key is present only when the record has one.
  if (record.error)
    line["error"] = *record.error;
  // An indent of -1 keeps the output on one line; the replace handler substitutes invalid UTF-8
  // rather than throwing.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<void> append_command_record(const std::string& host_path, const CommandRecord& record) {
  return append_host_file(host_path, command_record_json(record) + "\n");
}

}  // namespace rovendal::platform
