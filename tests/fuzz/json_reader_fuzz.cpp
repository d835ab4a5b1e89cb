// The strict JSON reader: every refusal says where it happened; every accepted text is read the
// same way by nlohmann's own parser, and writing the value (compact and pretty) and reading it
// again gives the same value.

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "fuzz_check.h"

namespace rovendal::fuzz {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "... at line L column C" with both numbers counted from 1.
bool has_position(std::string_view message) {
  const std::size_t line_at = message.rfind(" at line ");
  if (line_at == std::string_view::npos)
    return false;
  const auto [line, column] =
      split_once(message.substr(line_at + std::string_view(" at line ").size()), ' ');
  return is_digits(line) && line != "0" && column.starts_with("column ") &&
         is_digits(column.substr(7)) && column.substr(7) != "0";
}

void check_written_form(const nlohmann::json& value, JsonStyle style) {
  const std::string written = write_json(nlohmann::ordered_json(value), style);
  const Result<nlohmann::json> again = parse_json_value(written);
  require(again.ok(), "a written value reads again", written);
  require(*again == value, "a written value reads as the same value", written);
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  const std::string_view text = input_text(data, size);
  const Result<nlohmann::json> value = parse_json_value(text);
  if (!value.ok()) {
    require(has_position(value.error().text()), "a refusal names its line and column",
            value.error().text());
    return 0;
  }
  const nlohmann::json independent = nlohmann::json::parse(text, nullptr, false);
  require(!independent.is_discarded(), "nlohmann reads what the strict reader accepts", text);
  require(independent == *value, "nlohmann reads the same value", text);
  check_written_form(*value, JsonStyle::compact);
  check_written_form(*value, JsonStyle::pretty);
  return 0;
}
