#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovendal::platform {

// One line of a machine seed file: "NAME=VALUE" sets (the value may be empty), "!NAME" removes.
struct SeedLine {
  std::string name;
  std::optional<std::string> value;  // absent for "!NAME"
};

// The lines of a seed file; empty lines and lines starting with "#" are skipped, and so is a
// trailing carriage return.
std::vector<SeedLine> parse_seed_lines(std::string_view text);

}  // namespace rovendal::platform
