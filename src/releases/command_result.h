/*
 * Holds either a value (variant index 0) or a CommandError (index 1), so ok() is only an index
 * check. Each accessor asserts that its side is present, and the rvalue value() moves the value
 * out.
 */
#pragma once

#include <cassert>
#include <utility>
#include <variant>

#include "releases/release_errors.h"

namespace rovendal {

// A value, or the CommandError the page receives instead.
template <typename T>
class [[nodiscard]] CommandResult {
 public:
  CommandResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  CommandResult(CommandError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  const T& value() const& { return assert(ok()), std::get<0>(state_); }
  T&& value() && { return assert(ok()), std::get<0>(std::move(state_)); }
  const CommandError& error() const& { return assert(!ok()), std::get<1>(state_); }

 private:
  std::variant<T, CommandError> state_;
};

}  // namespace rovendal
