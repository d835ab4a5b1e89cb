#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/http_client.h"
#include "base/network_config.h"
#include "releases/command_result.h"

namespace rovendal {

// The bodies of the page's two release commands. Each builds its own HTTP client from `config`,
// asks the services afresh and keeps nothing. They block while they wait on the network and
// between attempts (through `sleeper`), so the dispatcher runs them as tasks. A failure is the
// CommandError object the page turns into a titled problem; write_command_error gives its text.

// "fetch_branches": the release service's branch list as the service sent it, for the page to
// offer. Codes: "release_service_unavailable", "platform_release_unavailable" (404 or 422).
CommandResult<nlohmann::ordered_json> fetch_branches(const NetworkConfig& config,
                                                     Sleeper sleeper = sleep_for_real);

// "fetch_manifest" with the argument "branch": the complete, validated manifest of the branch's
// latest release. Codes: "release_manifest_invalid", "platform_release_unavailable" (no
// Windows build), "manifest_download_failed" (everything else, an invalid branch included).
CommandResult<nlohmann::ordered_json> fetch_manifest(const NetworkConfig& config,
                                                     std::string_view branch,
                                                     Sleeper sleeper = sleep_for_real);

// The CommandError of a failure of the manifest path: by the kind found in the error (also
// under added context), with the error's outermost text as the message.
CommandError release_error_code(const Error& error);

// The compact JSON text the page receives: the value, or the CommandError object.
std::string reply_text(const CommandResult<nlohmann::ordered_json>& reply);

}  // namespace rovendal
