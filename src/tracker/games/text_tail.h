#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"
#include "platform/win_path.h"

namespace rovendal::tracker {

struct TextTail {
  std::string text;        // valid UTF-8; a leading byte-order mark dropped
  bool truncated = false;  // the file was longer than the limit and only its end was read
};

// The last `limit` bytes of a file as text, each invalid UTF-8 sequence replaced by U+FFFD (a tail
// that starts inside a character begins with one). Fails with "open {path}" (the system's error as
// its cause) when the file cannot be opened, or with the system's error when seeking or reading
// fails. Only the tail is read, however long the file. The file must be a regular one on the open
// handle (a pipe planted at the name fails at once instead of blocking); with
// OpenMode::read_no_follow a link at its name is refused as well.
Result<TextTail> read_text_tail(platform::FileSystem& files, const platform::WinPath& path,
                                std::uint64_t limit,
                                platform::OpenMode mode = platform::OpenMode::read);

// The limit for Steam's own text files (app manifests, "libraryfolders.vdf").
inline constexpr std::uint64_t kSteamTextLimit = 4 * 1024 * 1024;

}  // namespace rovendal::tracker
