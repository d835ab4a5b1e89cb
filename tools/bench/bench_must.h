#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/result.h"

namespace rovendal::bench {

// A benchmark cannot go on without what it set up: a failed step prints its error and ends it.
[[noreturn]] inline void fail(const std::string& what, const Error& error) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), error.full_text().c_str());
  std::exit(1);
}

template <typename T>
T must(Result<T> result, const std::string& what) {
  if (!result.ok())
    fail(what, result.error());
  return std::move(result).value();
}

inline void must(Result<void> result, const std::string& what) {
  if (!result.ok())
    fail(what, result.error());
}

}  // namespace rovendal::bench
