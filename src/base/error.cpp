/*
 * Builds and queries Error chains. io maps an errno value onto an ErrorKind and formats its
 * message, and context wraps an error under a new message. caused_by flattens the added cause's
 * own chain into causes_, so has_kind and any_os_code only ever scan one level.
 */
#include "base/error.h"

#include <cerrno>

namespace rovendal {

namespace {

// Any code not listed here, EIO for one, stays plain ErrorKind::io.
ErrorKind kind_of_os_code(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return ErrorKind::not_found;
    case EEXIST:
    case ENOTEMPTY:
      return ErrorKind::already_exists;
    case EACCES:
    case EPERM:
      return ErrorKind::permission_denied;
    default:
      return ErrorKind::io;
  }
}

}  // namespace

Error Error::io(int os_code, std::string_view description) {
  std::string message(description);
  message += " (os error ";
  message += std::to_string(os_code);
  message += ')';
  return Error(std::move(message), kind_of_os_code(os_code), os_code);
}

std::string Error::full_text() const {
  std::string text = message_;
  for (const Error& cause : causes_) {
    text += ": ";
    text += cause.message_;
  }
  return text;
}

bool Error::has_kind(ErrorKind kind) const {
  if (kind_ == kind)
    return true;
  // An I/O error about a missing entry, existing entry or missing access is still an I/O error.
  if (kind == ErrorKind::io && os_code_ != 0)
    return true;
  for (const Error& cause : causes_) {
    if (cause.kind_ == kind || (kind == ErrorKind::io && cause.os_code_ != 0))
      return true;
  }
  return false;
}

int Error::any_os_code() const {
  if (os_code_ != 0)
    return os_code_;
  for (const Error& cause : causes_) {
    if (cause.os_code_ != 0)
      return cause.os_code_;
  }
  return 0;
}

Error Error::context(std::string message, ErrorKind kind) const& {
  // The const overload copies, so the original error stays usable, and then reuses the rvalue
  // overload.
  Error copy = *this;
  return std::move(copy).context(std::move(message), kind);
}

Error Error::context(std::string message, ErrorKind kind) && {
  Error outer(std::move(message), kind);
  outer.caused_by(std::move(*this));
  return outer;
}

Error& Error::caused_by(Error cause) {
  // Example: adding cause B whose causes are [C, D] appends B with an emptied list, then C, then
  // D, which keeps the direct cause first.
  std::vector<Error> nested = std::move(cause.causes_);
  cause.causes_.clear();
  causes_.push_back(std::move(cause));
  for (Error& inner : nested)
    causes_.push_back(std::move(inner));
  return *this;
}

}  // namespace rovendal
