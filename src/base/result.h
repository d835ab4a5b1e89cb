/*
 * Carries either a value or an Error out of functions that can fail, with macros that return a
 * failure early from the calling function. Result<T> keeps the two in one variant and Result<void>
 * keeps an optional Error. Each accessor asserts that the matching alternative is present before
 * reading it.
 */
#pragma once

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error.h"

namespace rovendal {

// A value or an Error. Functions that can fail return Result<T>; Result<void> carries no value.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(const Error& error) : state_(std::in_place_index<1>, error) {}
  Result(Error&& error) : state_(std::in_place_index<1>, std::move(error)) {}
  // Converts anything T can be built from, such as a const char* into a Result<std::string>. T,
  // Error and Result itself are excluded so that they go to the exact constructors and to copies
  // instead.
  template <typename U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
           !std::is_same_v<std::decay_t<U>, Error> && !std::is_same_v<std::decay_t<U>, Result<T>>)
      Result(U&& value)
      : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // With asserts compiled out, std::get on the wrong alternative throws std::bad_variant_access.
  T& value() & { return assert(ok()), std::get<0>(state_); }
  const T& value() const& { return assert(ok()), std::get<0>(state_); }
  T&& value() && { return assert(ok()), std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return assert(!ok()), std::get<1>(state_); }
  Error&& error() && { return assert(!ok()), std::get<1>(std::move(state_)); }

  // Copies the value out, or moves out the fallback, which is taken by value.
  T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // A default-built Result<void> means success, and success() returns exactly this.
  Result() = default;
  Result(const Error& error) : error_(error) {}
  Result(Error&& error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const& { return assert(!ok()), *error_; }
  Error&& error() && { return assert(!ok()), std::move(*error_); }

 private:
  std::optional<Error> error_;
};

inline Result<void> success() {
  return {};
}

}  // namespace rovendal

// Returns the error of a failed Result from the calling function.
#define ROVENDAL_TRY(expr)                            \
  do {                                                \
    auto&& rovendal_try_result_ = (expr);             \
    if (!rovendal_try_result_.ok())                   \
      return std::move(rovendal_try_result_).error(); \
  } while (false)

// The two levels make __LINE__ expand before pasting, so each use gets its own temporary, such as
// rovendal_result_42; two uses on the same line would clash.
#define ROVENDAL_CONCAT_INNER(a, b) a##b
#define ROVENDAL_CONCAT(a, b) ROVENDAL_CONCAT_INNER(a, b)
// Declares `lhs` from the value of a successful Result, or returns its error.
#define ROVENDAL_ASSIGN_OR_RETURN(lhs, expr) \
  ROVENDAL_ASSIGN_OR_RETURN_IMPL(ROVENDAL_CONCAT(rovendal_result_, __LINE__), lhs, expr)
// Expands to several statements, so it cannot be the lone body of an unbraced if or loop. lhs may
// be a declaration, as in ROVENDAL_ASSIGN_OR_RETURN(std::vector<std::string> parts, ...).
#define ROVENDAL_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                                   \
  if (!tmp.ok())                                       \
    return std::move(tmp).error();                     \
  lhs = std::move(tmp).value()
