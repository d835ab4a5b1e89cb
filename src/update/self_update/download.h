#pragma once

#include "base/http_client.h"
#include "base/result.h"
#include "platform/machine.h"
#include "update/self_update/index.h"

namespace rovendal::update {

// Downloads the index's setup program into `folder` and answers its staged path. The bytes stream
// into "{file name}.partial" (created exclusively; whatever was there goes first), are counted
// against the declared size and hashed on the way; the finished file is flushed, its size and
// SHA-256 compared with the index, and it is renamed to the file name. A redirect away from the
// index's URL, a size or digest mismatch and file errors fail; the partial file then stays for the
// next check to remove.
Result<platform::WinPath> download_installer_update(platform::Machine& machine,
                                                    const HttpClient& client,
                                                    const InstallerUpdateFile& file,
                                                    const platform::WinPath& folder);

// True when two URL texts name the same address once parsed and written out (the URL Standard's
// form); false when either does not parse.
bool same_address(std::string_view a, std::string_view b);

}  // namespace rovendal::update
