// The strict JSON reader: every refusal says where it happened; every accepted text is read the
// same way by nlohmann's own parser, and writing the value (compact and pretty) and reading it
// again gives the same value.

#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "fuzz_check.h"

namespace rovendal::fuzz {
namespace {

// A position counted from 1, and the text ending with that same place.
bool has_position(const Error& error) {
  const std::optional<TextPosition> position = error.position();
  return position && position->line >= 1 && position->column >= 1 &&
         error.text().ends_with(
             fmt::format(" at line {} column {}", position->line, position->column));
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
    require(has_position(value.error()), "a refusal names its line and column",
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
