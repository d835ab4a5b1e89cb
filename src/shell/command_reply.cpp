/*
 * Builds the success or rejection value of a command reply as JSON text. Values go through encode,
 * which turns the encoder's exception into an error. Rejection text goes through json_string,
 * whose replace handler substitutes invalid UTF-8 instead of throwing. reject_text therefore
 * cannot fail and serves as the fallback whenever encoding a value does.
 */
#include "shell/command_reply.h"

namespace rovendal::shell {

namespace {

// Compact JSON text of `value`, or the encoder's error.
Result<std::string> encode(const nlohmann::ordered_json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& failure) {
    return Error(failure.what(), ErrorKind::invalid_data);
  }
}

std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

CommandReply reply_value(const nlohmann::ordered_json& value) {
  Result<std::string> json = encode(value);
  if (!json.ok())
    return reject_text(json.error().text());
  return {true, std::move(json).value()};
}

CommandReply reply_null() {
  return {true, "null"};
}

CommandReply reject_text(std::string_view text) {
  return {false, json_string(text)};
}

CommandReply reject_value(const nlohmann::ordered_json& value) {
  Result<std::string> json = encode(value);
  if (!json.ok())
    return reject_text(json.error().text());
  return {false, std::move(json).value()};
}

CommandReply reply_null_or_text(const Result<void>& outcome) {
  if (outcome.ok())
    return reply_null();
  return reject_text(outcome.error().text());
}

}  // namespace rovendal::shell
