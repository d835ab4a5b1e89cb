#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace rovendal::diagnostics {

// Where redacted text goes, one piece at a time.
using RedactedOutput = std::function<Result<void>(std::string_view)>;

// How much text the redaction takes at a time, at least: a piece ends at the last line end in it.
inline constexpr std::size_t kRedactionPieceBytes = 64 * 1024;

// redact_secrets() for a text that arrives in pieces of any size, with the same output byte for
// byte. No redaction pass runs across a line end, so the text is redacted a run of whole lines at a
// time: once `piece_bytes` have gathered, everything up to the last "\n" among them. A line longer
// than that is held until it ends, since a secret's value may run to the end of its line and only
// the whole line tells where it ends.
class PieceRedactor {
 public:
  explicit PieceRedactor(std::size_t piece_bytes = kRedactionPieceBytes)
      : piece_bytes_(piece_bytes) {}

  // Takes the next part of the text, handing redacted text to `output` as pieces complete.
  Result<void> add(std::string_view text, const RedactedOutput& output);
  // Redacts and hands on what is left.
  Result<void> finish(const RedactedOutput& output);

 private:
  std::size_t piece_bytes_;
  std::string gathered_;
  std::size_t searched_ = 0;  // gathered_ holds no "\n" before this
};

}  // namespace rovendal::diagnostics
