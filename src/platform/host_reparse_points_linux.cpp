/*
 * Reads and writes the host side of emulated reparse points. A link's tag comes from its target
 * text. Other tags come from a text extended attribute that plant_reparse_tag writes and
 * planted_reparse_tag parses.
 */
#include "platform/host_reparse_points.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/file_system.h"
#include "platform/host_errors_linux.h"

namespace rovendal::platform {

std::uint32_t host_link_reparse_tag(const std::string& host_path) {
  char target[4096];
  const ssize_t length = readlink(host_path.c_str(), target, sizeof target);
  // Requiring length > 1 keeps a target of just "/" a symbolic link; a readlink failure (-1) also
  // gives the symbolic-link tag.
  if (length > 1 && target[length - 1] == '/')
    return kReparseTagMountPoint;
  return kReparseTagSymlink;
}

std::optional<std::uint32_t> planted_reparse_tag(const std::string& host_path, bool follow_links) {
  char value[32];
  // One byte is held back for the terminator added below.
  const ssize_t length =
      follow_links ? getxattr(host_path.c_str(), kReparseTagAttribute, value, sizeof value - 1)
                   : lgetxattr(host_path.c_str(), kReparseTagAttribute, value, sizeof value - 1);
  if (length <= 0)
    return std::nullopt;
  value[length] = '\0';
  char* end = nullptr;
  // Base 0 takes "0x9000001A" as hexadecimal and plain digits as decimal; text that is not a
  // number, or a tag of 0, counts as none.
  const unsigned long tag = std::strtoul(value, &end, 0);
  if (end == value || tag == 0)
    return std::nullopt;
  return static_cast<std::uint32_t>(tag);
}

Result<void> plant_reparse_tag(const std::string& host_path, std::uint32_t tag) {
  char value[16];
  const int length = std::snprintf(value, sizeof value, "0x%08X", tag);
  // Stored without a terminator; the reader adds its own.
  if (lsetxattr(host_path.c_str(), kReparseTagAttribute, value, static_cast<size_t>(length), 0) !=
      0) {
    return last_host_error();
  }
  return success();
}

}  // namespace rovendal::platform
