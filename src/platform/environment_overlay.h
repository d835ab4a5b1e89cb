#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/environment.h"

namespace rovendal::platform {

// A process environment kept in memory, with Windows' rules: names compare ignoring case and
// keep the case they were first set with. One mutex guards it, so any thread may read or change
// it; the host's own environment is never touched.
class EnvironmentOverlay final : public Environment {
 public:
  EnvironmentOverlay() = default;
  explicit EnvironmentOverlay(const std::map<std::string, std::string>& variables);

  std::optional<std::string> get(std::string_view name) const override;
  void set(std::string_view name, std::string_view value) override;
  void unset(std::string_view name) override;
  std::map<std::string, std::string> snapshot() const override;

 private:
  mutable std::mutex mutex_;
  // Keyed by the case-folded name; the value holds the name as set and the value.
  std::map<std::string, std::pair<std::string, std::string>> variables_;
};

}  // namespace rovendal::platform
