#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/emulated_paths.h"
#include "platform/stand_in_programs.h"

namespace rovendal::app {

// The emulated machine's powershell.exe, extended for the Manager's own update; every other run
// goes to `fallback`.
//
// The signature check checks the file's Authenticode signature for real with `osslsigncode verify`
// against the trusted code-signing roots (the PEM file `code_signing_roots` names, a test build's
// hook; otherwise the system's trusted roots), and answers as the script would:
// 0 for a valid signature whose signer's subject, written as Windows writes it ("CN=.., O=..,
// C=.."), is exactly the expected one; 10 with the status name (NotSigned, HashMismatch,
// NotTrusted, NotSupportedFileFormat, UnknownError) on standard error; 11 with the subject; 12
// without a path.
std::shared_ptr<platform::StandInProgram> make_signature_check_stand_in(
    const platform::EmulatedPaths& paths, const std::optional<std::string>& code_signing_roots,
    std::shared_ptr<platform::StandInProgram> fallback);

// The hand-over starts `helper` (rovendal-hand-over) detached with the setup program, the Manager
// and the process id to wait for, and the environment without the hand-over's own variables, then
// exits 0 as the hidden PowerShell would; 12 when the setup or Manager path is missing.
std::shared_ptr<platform::StandInProgram> make_hand_over_stand_in(
    std::string helper, std::shared_ptr<platform::StandInProgram> fallback);

// "rovendal-hand-over" beside the running program.
std::string hand_over_helper_path();

}  // namespace rovendal::app
