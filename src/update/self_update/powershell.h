#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rovendal::update {

// The switches of a hidden PowerShell run of one script, in this order: "-NoProfile",
// "-NonInteractive", "-WindowStyle", "Hidden", "-Command", then the script as one argument.
std::vector<std::string> hidden_powershell_arguments(std::string script);

// The script when `arguments` are exactly hidden_powershell_arguments of one script; else empty.
std::string_view script_of_hidden_powershell(const std::vector<std::string>& arguments);

// Statements joined by "; " into one line.
std::string join_statements(const std::vector<std::string>& statements);

}  // namespace rovendal::update
