/*
 * Keeps variables in a map keyed by name_case_key of the name, and each entry holds the name as it
 * was first set along with its value. Every method works out the key before locking, then holds
 * mutex_ for the whole look-up or change.
 */
#include "platform/environment_overlay.h"

#include "platform/name_case.h"

namespace rovendal::platform {

// Input names that differ only in case collapse into one entry: the later one in the map's order
// gives the value, and the first keeps its spelling.
EnvironmentOverlay::EnvironmentOverlay(const std::map<std::string, std::string>& variables) {
  for (const auto& [name, value] : variables)
    set(name, value);
}

std::optional<std::string> EnvironmentOverlay::get(std::string_view name) const {
  const std::string key = name_case_key(name);
  std::lock_guard lock(mutex_);
  const auto found = variables_.find(key);
  if (found == variables_.end())
    return std::nullopt;
  return found->second.second;
}

void EnvironmentOverlay::set(std::string_view name, std::string_view value) {
  const std::string key = name_case_key(name);
  std::lock_guard lock(mutex_);
  const auto found = variables_.find(key);
  // Setting an existing variable replaces only its value, so set("path", x) after "Path" still
  // appears as "Path" in snapshot.
  if (found != variables_.end()) {
    found->second.second = std::string(value);
  } else {
    variables_.emplace(key, std::make_pair(std::string(name), std::string(value)));
  }
}

void EnvironmentOverlay::unset(std::string_view name) {
  const std::string key = name_case_key(name);
  std::lock_guard lock(mutex_);
  variables_.erase(key);
}

std::map<std::string, std::string> EnvironmentOverlay::snapshot() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::string> out;
  for (const auto& [key, entry] : variables_)
    out.emplace(entry.first, entry.second);
  return out;
}

}  // namespace rovendal::platform
