/*
 * Gathers arriving text and redacts it a run of whole lines at a time, holding the unfinished last
 * line back until a later add or finish completes it.
 */
#include "diagnostics/redaction/redaction_pieces.h"

#include "diagnostics/redaction/redaction.h"

namespace rovendal::diagnostics {

Result<void> PieceRedactor::add(std::string_view text, const RedactedOutput& output) {
  gathered_.append(text);
  if (gathered_.size() < piece_bytes_)
    return success();
  // Only bytes from searched_ on are new to the search: with 70 KB held and no line end yet, a
  // further 1 KB add searches just that 1 KB.
  const std::size_t found = std::string_view(gathered_).substr(searched_).rfind('\n');
  if (found == std::string_view::npos) {
    searched_ = gathered_.size();
    return success();
  }
  const std::size_t line_end = searched_ + found;
  std::string rest = gathered_.substr(line_end + 1);
  gathered_.resize(line_end + 1);
  const std::string redacted = redact_secrets(std::move(gathered_));
  gathered_ = std::move(rest);
  searched_ = 0;
  return output(redacted);
}

Result<void> PieceRedactor::finish(const RedactedOutput& output) {
  std::string text = std::move(gathered_);
  gathered_.clear();
  searched_ = 0;
  if (text.empty())
    return success();
  return output(redact_secrets(std::move(text)));
}

}  // namespace rovendal::diagnostics
