#pragma once

#include <cstdint>

#include "base/result.h"
#include "files/file_tail.h"
#include "platform/file_system.h"

namespace rovendal::diagnostics {

// How much of a log the diagnostics read: its last 64 MiB.
inline constexpr std::uint64_t kLogTailLimit = 64ull * 1024 * 1024;

// The tail of a log as text, opened without following a link at its name and checked to be a
// regular file on the handle that is read, so neither a link swapped in nor a pipe can redirect or
// hold up a collection. A UTF-16 log is decoded (log_text.h). A tail of a longer file starts at the
// first line boundary inside it; `truncated` tells that the file's start was left out.
Result<TextTail> read_log_tail(platform::FileSystem& files, const platform::WinPath& path,
                               std::uint64_t limit = kLogTailLimit);

}  // namespace rovendal::diagnostics
