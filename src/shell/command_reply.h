#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "shell/dispatcher.h"

namespace rovendal::shell {

// Encodes `value` as compact JSON. A value that cannot be encoded (text that is not UTF-8) turns
// the reply into a rejection with the encoder's error text.
CommandReply reply_value(const nlohmann::ordered_json& value);
CommandReply reply_null();
// A rejection whose value is the JSON string `text`.
CommandReply reject_text(std::string_view text);
// A rejection whose value is `value` (the release commands' {"code", "message"} object).
CommandReply reject_value(const nlohmann::ordered_json& value);

// Null on success, the error's outermost message on failure.
CommandReply reply_null_or_text(const Result<void>& outcome);

}  // namespace rovendal::shell
