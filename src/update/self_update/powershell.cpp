/*
 * Builds and recognises the argument list of a hidden PowerShell run: five fixed switches followed
 * by the script as one argument. It also joins script statements into one line.
 * script_of_hidden_powershell undoes hidden_powershell_arguments, so a runner can recover the
 * script from an argument list.
 */
#include "update/self_update/powershell.h"

#include <array>

namespace rovendal::update {

namespace {

constexpr std::array<std::string_view, 5> kSwitches{"-NoProfile", "-NonInteractive", "-WindowStyle",
                                                    "Hidden", "-Command"};

}  // namespace

std::vector<std::string> hidden_powershell_arguments(std::string script) {
  std::vector<std::string> arguments(kSwitches.begin(), kSwitches.end());
  arguments.push_back(std::move(script));
  return arguments;
}

std::string_view script_of_hidden_powershell(const std::vector<std::string>& arguments) {
  // The list must hold exactly the five switches plus the script. A list of six whose fourth entry
  // is not "Hidden" also yields the empty view.
  if (arguments.size() != kSwitches.size() + 1)
    return {};
  for (std::size_t i = 0; i < kSwitches.size(); ++i) {
    if (arguments[i] != kSwitches[i])
      return {};
  }
  // The view points into `arguments`, so it is valid only while that vector lives unchanged.
  return arguments.back();
}

std::string join_statements(const std::vector<std::string>& statements) {
  std::string line;
  for (const std::string& statement : statements) {
    // The separator goes before every statement that follows a non-empty line. For example, {"a",
    // "b"} gives "a; b", and an empty list gives an empty line.
    if (!line.empty())
      line += "; ";
    line += statement;
  }
  return line;
}

}  // namespace rovendal::update
