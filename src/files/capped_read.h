#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// A whole small file with a cap: use it for the program's own state and records (manifests,
// journals, rollback files, update records), which are read in full or not at all and whose
// refusals carry the standard texts below. For a reader that words its own refusals and must know
// why nothing was read (missing, a link, not a file), or a whole file read a piece at a time, see
// plain_file_read.h; for the end of a log, file_tail.h.

// Reads a UTF-8 text file of at most `cap` bytes, following links. A directory, a file above the
// cap, or an entry that is still a link after following fails with "File is missing or exceeds the
// allowed size: {}"; a file that grew past the cap after that check fails with "File exceeds the
// allowed size: {}". The file is opened once and at most cap + 1 bytes are read from it.
Result<std::string> read_text_file_capped(platform::FileSystem& files,
                                          const platform::WinPath& path, std::uint64_t cap);

enum class LinkHandling {
  follow,  // links are followed, as read_text_file_capped does
  refuse,  // the entry at the name itself must be a plain file: any reparse point is refused, and
           // the file is opened without following a link at its name
};

// Reads the bytes of a file of at most `cap` bytes, whatever they are. The same checks and errors
// as read_text_file_capped, without the UTF-8 test. With LinkHandling::refuse, a reparse point or
// anything but a regular file at the name also fails with "File is missing or exceeds the allowed
// size: {}", and so does a file whose open handle is not the size examined before opening; the
// file is opened as plain_file_read.h's open_plain_file opens a plain file at its own name.
Result<std::string> read_file_capped(platform::FileSystem& files, const platform::WinPath& path,
                                     std::uint64_t cap, LinkHandling links = LinkHandling::follow);

}  // namespace rovendal
