#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovendal {

// What went wrong, as far as callers need to tell failures apart. A kind survives added context:
// `Error::has_kind` also looks at the causes.
enum class ErrorKind {
  generic,
  io,                 // an operating-system failure; `os_code` holds the code
  not_found,          // an I/O failure whose cause is a missing entry
  already_exists,     // an I/O failure whose cause is an existing entry
  permission_denied,  // an I/O failure whose cause is missing access
  invalid_data,       // input that does not have the expected form
  timed_out,
  cancelled,
  http,                // an HTTP transport or status failure
  http_not_found,      // an HTTP answer with status 404
  http_unprocessable,  // an HTTP answer with status 422
  http_status,         // an HTTP answer with any other status from 400 to 599
  lock_busy,           // the operation lock is held by another process
  invalid_release_manifest,
  platform_release_unavailable,
  undo_incomplete,  // a failed change could not put everything back; files of both sides remain
};

// A place in a text that a reader refused: the line and the byte of that line, both counted
// from 1.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
  bool operator==(const TextPosition&) const = default;
};

// One failure with the chain of failures that caused it, outermost first.
//
// text() is the outermost message alone; full_text() joins the message and every cause's message
// with ": ".
class Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::generic, int os_code = 0)
      : kind_(kind), message_(std::move(message)), os_code_(os_code) {}

  // An I/O error with the operating system's description: "{description} (os error {code})".
  static Error io(int os_code, std::string_view description);

  ErrorKind kind() const { return kind_; }
  int os_code() const { return os_code_; }
  const std::string& text() const { return message_; }
  std::string full_text() const;
  const std::vector<Error>& causes() const { return causes_; }
  // Where in its input a text reader found the problem; none for any other error. The message
  // already names it: this is the same place for callers that need it as numbers.
  const std::optional<TextPosition>& position() const { return position_; }

  // True when this error or any of its causes is of `kind`.
  bool has_kind(ErrorKind kind) const;
  // The os error code of this error or its first cause that has one, else 0.
  int any_os_code() const;

  // A new error with `message` on top and this error (with its causes) underneath.
  Error context(std::string message, ErrorKind kind = ErrorKind::generic) const&;
  Error context(std::string message, ErrorKind kind = ErrorKind::generic) &&;

  // Adds `cause` (with its own causes) under this error.
  Error& caused_by(Error cause);

  // Records where in its input the problem was found.
  Error& at_position(TextPosition position) {
    position_ = position;
    return *this;
  }

 private:
  ErrorKind kind_ = ErrorKind::generic;
  std::string message_;
  int os_code_ = 0;
  std::optional<TextPosition> position_;
  std::vector<Error> causes_;  // flat: the direct cause first, then its causes in order
};

}  // namespace rovendal
