#pragma once

#include <string>
#include <string_view>

namespace rovendal::diagnostics {

// The output of one redaction pass over `text`, built in `buffer`, whose memory passes hand on to
// each other. Nothing is copied until the first replacement, so a pass that finds nothing costs no
// copy at all.
class PassOutput {
 public:
  PassOutput(std::string_view text, std::string& buffer) : text_(text), buffer_(buffer) {}

  // text[start, end) becomes `replacement`; calls come from left to right without overlapping.
  void replace(std::size_t start, std::size_t end, std::string_view replacement) {
    if (!changed_) {
      buffer_.clear();
      buffer_.reserve(text_.size());
      changed_ = true;
    }
    buffer_.append(text_.substr(copied_, start - copied_));
    buffer_.append(replacement);
    copied_ = end;
  }

  // Completes the buffer; true when anything was replaced (the buffer is untouched otherwise).
  bool finish() {
    if (changed_)
      buffer_.append(text_.substr(copied_));
    return changed_;
  }

 private:
  std::string_view text_;
  std::string& buffer_;
  std::size_t copied_ = 0;
  bool changed_ = false;
};

}  // namespace rovendal::diagnostics
