#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rovendal::platform {

// The Windows-style process environment (LOCALAPPDATA, APPDATA, ProgramData, USERPROFILE, TEMP,
// ProgramFiles, ...). Names compare ignoring ASCII case. Safe to use from any thread; the Linux
// backend keeps its own overlay and never calls setenv().
class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(std::string_view name) const = 0;
  virtual void set(std::string_view name, std::string_view value) = 0;
  virtual void unset(std::string_view name) = 0;
  // Every variable, for handing to a child process.
  virtual std::map<std::string, std::string> snapshot() const = 0;
};

}  // namespace rovendal::platform
