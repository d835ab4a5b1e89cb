#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace rovendal::shell {

// The argument object of one command call, read the way the page's calls are read: keys are
// camel case and must match exactly, keys a command does not read are ignored, and every failure
// is the whole rejection text "invalid args `{key}` for command `{command}`: {reason}".
class CommandArgs {
 public:
  // `json_text` is the call's argument value; text that is not JSON stands for a raw-bytes
  // payload, from which no key can be read.
  static CommandArgs parse(std::string_view command, std::string_view json_text);

  // The key must hold a JSON string.
  Result<std::string> text(std::string_view key) const;
  // A missing key and null both mean absent; otherwise the key must hold a JSON string.
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  // The key must hold true or false.
  Result<bool> boolean(std::string_view key) const;

 private:
  CommandArgs(std::string command, bool raw_bytes, nlohmann::json value)
      : command_(std::move(command)), raw_bytes_(raw_bytes), value_(std::move(value)) {}

  // The value under `key`, or null when there is none; fails for a raw-bytes payload.
  Result<const nlohmann::json*> lookup(std::string_view key) const;
  Error rejection(std::string_view key, std::string_view reason) const;

  std::string command_;
  bool raw_bytes_;
  nlohmann::json value_;
};

}  // namespace rovendal::shell
