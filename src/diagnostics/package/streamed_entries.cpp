/*
 * Writes one zip entry from data that a source hands over a piece at a time. add_streamed holds
 * the loop: it begins the entry, pulls pieces, sends each piece straight to the entry or through a
 * PieceRedactor, and ends the entry. zip_add_log_tail (redacted) and zip_add_file_bytes (byte for
 * byte) differ only in their source and in whether redaction is on.
 */
#include "diagnostics/package/streamed_entries.h"

#include <functional>
#include <string>

#include "diagnostics/redaction/redaction_pieces.h"

namespace rovendal::diagnostics {

namespace {

// Appends the next piece of an entry's data; false at its end.
using PieceSource = std::function<Result<bool>(std::string&)>;

Result<std::optional<Error>> add_streamed(ZipArchiveWriter& zip, std::string_view name,
                                          std::int64_t modified_unix_seconds,
                                          const PieceSource& source, bool redact) {
  ROVENDAL_TRY(zip_begin_entry(zip, name, modified_unix_seconds));
  // The sink that both paths write into; it adds data to the entry that is currently open.
  const RedactedOutput to_entry = [&zip](std::string_view data) {
    return zip_add_entry_data(zip, data);
  };
  PieceRedactor redactor;
  std::string piece;
  while (true) {
    // Cleared for each piece because the source appends to the string rather than replacing it.
    piece.clear();
    Result<bool> more = source(piece);
    if (!more.ok()) {
      // If dropping the entry also fails, that archive error is returned instead of the read
      // error.
      ROVENDAL_TRY(zip_drop_entry(zip));
      return std::optional<Error>(std::move(more).error());
    }
    if (!*more)
      break;
    // The redactor may hold back text between pieces, so output can lag behind input.
    ROVENDAL_TRY(redact ? redactor.add(piece, to_entry) : to_entry(piece));
  }
  // Flushes whatever the redactor still holds before the entry is closed.
  if (redact)
    ROVENDAL_TRY(redactor.finish(to_entry));
  ROVENDAL_TRY(zip_end_entry(zip));
  // An empty inner value means that the entry is complete.
  return std::optional<Error>();
}

}  // namespace

Result<std::optional<Error>> zip_add_log_tail(ZipArchiveWriter& zip, std::string_view name,
                                              LogTailReader& log,
                                              std::int64_t modified_unix_seconds) {
  return add_streamed(
      zip, name, modified_unix_seconds, [&log](std::string& piece) { return log.next(piece); },
      true);
}

Result<std::optional<Error>> zip_add_file_bytes(ZipArchiveWriter& zip, std::string_view name,
                                                FilePieces& file,
                                                std::int64_t modified_unix_seconds) {
  return add_streamed(
      zip, name, modified_unix_seconds, [&file](std::string& piece) { return file.next(piece); },
      false);
}

}  // namespace rovendal::diagnostics
