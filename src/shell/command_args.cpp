/*
 * Reads typed values out of one command's JSON arguments. parse keeps either the parsed value or a
 * raw-bytes marker. Every reader goes through lookup, which rejects raw bytes and gives null for a
 * missing key or a non-object value. Each reader then turns null or a wrong type into a rejection
 * that names the key and the command.
 */
#include "shell/command_args.h"

#include <fmt/format.h>

#include "base/json_reader.h"

namespace rovendal::shell {

CommandArgs CommandArgs::parse(std::string_view command, std::string_view json_text) {
  Result<nlohmann::json> value = parse_json_value(json_text);
  if (!value.ok())
    return CommandArgs(std::string(command), true, nullptr);
  return CommandArgs(std::string(command), false, std::move(value).value());
}

Error CommandArgs::rejection(std::string_view key, std::string_view reason) const {
  return Error(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason),
               ErrorKind::invalid_data);
}

Result<const nlohmann::json*> CommandArgs::lookup(std::string_view key) const {
  if (raw_bytes_) {
    return rejection(
        key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes "
                         "payload",
                         command_, key));
  }
  // A value that is not an object has no keys, so every key is missing.
  if (!value_.is_object())
    return static_cast<const nlohmann::json*>(nullptr);
  auto found = value_.find(std::string(key));
  if (found == value_.end())
    return static_cast<const nlohmann::json*>(nullptr);
  // The pointer refers into value_, so it is valid only as long as this CommandArgs lives.
  return &*found;
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  ROVENDAL_ASSIGN_OR_RETURN(const nlohmann::json* value, lookup(key));
  if (value == nullptr) {
    return rejection(key, fmt::format("command {} missing required key {}", command_, key));
  }
  if (!value->is_string()) {
    return rejection(
        key, fmt::format("invalid type: {}, expected a string", describe_json_value(*value)));
  }
  return value->get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  ROVENDAL_ASSIGN_OR_RETURN(const nlohmann::json* value, lookup(key));
  // Unlike text, this reader treats a JSON null as absent; an empty string still counts as a
  // present value.
  if (value == nullptr || value->is_null())
    return std::optional<std::string>();
  if (!value->is_string()) {
    return rejection(
        key, fmt::format("invalid type: {}, expected a string", describe_json_value(*value)));
  }
  return std::optional<std::string>(value->get<std::string>());
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
  ROVENDAL_ASSIGN_OR_RETURN(const nlohmann::json* value, lookup(key));
  if (value == nullptr) {
    return rejection(key, fmt::format("command {} missing required key {}", command_, key));
  }
  if (!value->is_boolean()) {
    return rejection(
        key, fmt::format("invalid type: {}, expected a boolean", describe_json_value(*value)));
  }
  return value->get<bool>();
}

}  // namespace rovendal::shell
