#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "diagnostics/collection/log_reading.h"
#include "diagnostics/zip/zip_archive_writer.h"
#include "files/file_chunks.h"

namespace rovendal::diagnostics {

// Package entries written as their data comes, a piece at a time, so that none is held whole: a
// log's text is redacted a run of lines at a time (redaction_pieces.h) and every entry is
// compressed into the archive as it goes (zip_archive_writer.h). The archive ends up as it would
// with the whole data given to zip_add_entry.
//
// An error is the archive's (the entry could not be begun, or the archive failed). A file that
// fails to read part way comes back as the value instead: its entry has been taken out again.

// The rest of the log tail that `log` reads, redacted, as entry `name`.
Result<std::optional<Error>> zip_add_log_tail(ZipArchiveWriter& zip, std::string_view name,
                                              LogTailReader& log,
                                              std::int64_t modified_unix_seconds);

// The rest of the file that `file` reads, byte for byte, as entry `name`.
Result<std::optional<Error>> zip_add_file_bytes(ZipArchiveWriter& zip, std::string_view name,
                                                FilePieces& file,
                                                std::int64_t modified_unix_seconds);

}  // namespace rovendal::diagnostics
