#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace rovendal::platform {

// How the emulated machine plays Windows reparse points on the host:
//
// - A host symbolic link is a name-surrogate reparse point. One whose target text ends in "/" is
//   a junction (mount point), which create_link makes for `directory` links; any other is a
//   symbolic link. (Linux refuses user extended attributes on links, so the kind lives in the
//   target text; a trailing "/" changes nothing when the link is followed to a folder.)
// - A file or folder with the extended attribute "user.rovendal.reparse_tag" holding a tag
//   ("0x9000001A" or decimal) is a reparse point of that tag that is not a link, such as a cloud
//   placeholder. Tests and the machine tool plant these.
inline constexpr const char* kReparseTagAttribute = "user.rovendal.reparse_tag";

// The tag of the host link at `host_path` (which must be a link).
std::uint32_t host_link_reparse_tag(const std::string& host_path);

// The planted tag of a file or folder, when it has one; `follow_links` reads the link's target.
std::optional<std::uint32_t> planted_reparse_tag(const std::string& host_path, bool follow_links);

// Marks a file or folder as a reparse point with `tag` (not following a link at the end).
Result<void> plant_reparse_tag(const std::string& host_path, std::uint32_t tag);

}  // namespace rovendal::platform
