#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/environment.h"
#include "platform/machine.h"
#include "platform/processes.h"

namespace rovendal::update {

// The whole subject of the certificate that signs the Manager's setup programs, as Windows writes
// it. A setup program counts only when its signer's subject is exactly this text.
inline constexpr std::string_view kExpectedSigner =
    "CN=Kestrane Technologies Limited, O=Kestrane Technologies Limited, C=GB";

// Set only in the environment of the signature check: the file it checks.
inline constexpr std::string_view kSignaturePathVariable = "ROVENDAL_SIGNATURE_PATH";

// The signer this Manager accepts: kExpectedSigner, or a test build's hook in its place.
std::string expected_installer_signer(const TestHooks& hooks);

// The one-line PowerShell script that checks the Authenticode signature of the file named by
// ROVENDAL_SIGNATURE_PATH. Exit codes: 0 valid and signed by `expected_signer` (compared whole and
// case-sensitively); 10 the status is not Valid (its name on standard error); 11 no signer
// certificate or another subject (the subject on standard error); 12 the variable is missing or
// blank. The signer stands in a single-quoted literal with its quote characters doubled.
std::string signature_check_script(std::string_view expected_signer);

// The hidden powershell.exe run of the script for `path`.
platform::ProcessRequest signature_check_request(const platform::WinPath& powershell,
                                                 const platform::WinPath& path,
                                                 std::string_view expected_signer);

// The signer a PowerShell run checks for, when its arguments (without the program name) are
// exactly a signature_check_request's; nothing for any other run. Lets a stand-in for
// powershell.exe perform the check natively.
std::optional<std::string> signature_check_signer_of(const std::vector<std::string>& arguments);

// The result of a finished check.
Result<void> signature_check_result(const platform::ProcessOutcome& outcome,
                                    std::string_view expected_signer);

// Checks the file's Authenticode signature and signer through the hidden PowerShell script.
// Fails with "Downloaded installer was not found for signature verification" when nothing is at
// `path`, with the start error when PowerShell cannot start, or with the check's own texts.
Result<void> verify_installer_signature(platform::Machine& machine, const platform::WinPath& path,
                                        std::string_view expected_signer);

}  // namespace rovendal::update
