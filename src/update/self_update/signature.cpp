#include "update/self_update/signature.h"

#include "base/utf8.h"
#include "files/path_rules.h"
#include "services/toast.h"
#include "update/self_update/powershell.h"

namespace rovendal::update {

namespace {

// The signer check is the prefix, then the escaped signer, then the suffix.
// signature_check_signer_of relies on the suffix being the last text of the script.
constexpr std::string_view kSignerPrefix =
    "if ($null -eq $signature.SignerCertificate -or $signature.SignerCertificate.Subject -cne '";
constexpr std::string_view kSignerSuffix =
    "') { [Console]::Error.Write($signature.SignerCertificate.Subject); exit 11 }";

// Decodes lossily as UTF-8, then strips ASCII whitespace at both ends. Output of only whitespace
// gives empty text.
std::string trimmed_output(const std::string& bytes) {
  const std::string text = utf8_lossy(bytes);
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// The length of the quote character PowerShell ends a single-quoted literal at (the apostrophe
// and U+2018 to U+201B) at the start of `text`, or 0.
std::size_t quote_length(std::string_view text) {
  if (text.starts_with('\''))
    return 1;
  // In UTF-8, U+2018 to U+201B are the three bytes E2 80 followed by 98 to 9B.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xE2 &&
      static_cast<unsigned char>(text[1]) == 0x80 && static_cast<unsigned char>(text[2]) >= 0x98 &&
      static_cast<unsigned char>(text[2]) <= 0x9B) {
    return 3;
  }
  return 0;
}

// The literal's text: each doubled quote character read as one. Nothing when a lone one would end
// the literal early.
std::optional<std::string> unescape_single_quoted(std::string_view literal) {
  std::string text;
  while (!literal.empty()) {
    const std::size_t quote = quote_length(literal);
    if (quote == 0) {
      text += literal.front();
      literal.remove_prefix(1);
      continue;
    }
    // A quote must be followed by the same quote character. A lone quote at the end makes the
    // second substr empty, so the literal is refused.
    if (literal.substr(quote, quote) != literal.substr(0, quote))
      return std::nullopt;
    text += literal.substr(0, quote);
    // Both copies are skipped and only one is kept.
    literal.remove_prefix(2 * quote);
  }
  return text;
}

}  // namespace

std::string expected_installer_signer(const TestHooks& hooks) {
  // A test hook's signer takes the place of the built-in subject when set.
  return hooks.expected_signer.value_or(std::string(kExpectedSigner));
}

std::string signature_check_script(std::string_view expected_signer) {
  // The order matters. The path is read and checked (exit 12) before Get-AuthenticodeSignature
  // runs, and the status (exit 10) is checked before the signer (exit 11).
  return join_statements({
      "$path = [Environment]::GetEnvironmentVariable('ROVENDAL_SIGNATURE_PATH', 'Process')",
      "if ([string]::IsNullOrWhiteSpace($path)) { exit 12 }",
      "$signature = Get-AuthenticodeSignature -LiteralPath $path",
      "if ($signature.Status -ne 'Valid') { [Console]::Error.Write($signature.Status.ToString()); "
      "exit 10 }",
      std::string(kSignerPrefix) + escape_powershell_single_quoted(expected_signer) +
          std::string(kSignerSuffix),
  });
}

platform::ProcessRequest signature_check_request(const platform::WinPath& powershell,
                                                 const platform::WinPath& path,
                                                 std::string_view expected_signer) {
  platform::ProcessRequest request;
  request.program = powershell;
  request.arguments = hidden_powershell_arguments(signature_check_script(expected_signer));
  // The path reaches the script only through this variable, which the script reads from its
  // process environment.
  request.extra_environment[std::string(kSignaturePathVariable)] = path.text();
  request.hide_window = true;
  return request;
}

std::optional<std::string> signature_check_signer_of(const std::vector<std::string>& arguments) {
  const std::string_view script = script_of_hidden_powershell(arguments);
  // head counts the characters before the suffix in the script built for an empty signer. That is
  // the fixed text up to where the signer literal starts; shorter scripts cannot match.
  const std::string empty_signer_script = signature_check_script("");
  const std::size_t head = empty_signer_script.size() - kSignerSuffix.size();
  if (script.size() < empty_signer_script.size() ||
      script.substr(0, head) != std::string_view(empty_signer_script).substr(0, head) ||
      !script.ends_with(kSignerSuffix)) {
    return std::nullopt;
  }
  // The text between head and the suffix is unescaped. Rebuilding the script from the result and
  // comparing it rejects anything the builder would not produce.
  std::optional<std::string> signer =
      unescape_single_quoted(script.substr(head, script.size() - head - kSignerSuffix.size()));
  // Typographic quotes are doubled too: the script must be exactly what the builder makes.
  if (!signer || signature_check_script(*signer) != script)
    return std::nullopt;
  return signer;
}

Result<void> signature_check_result(const platform::ProcessOutcome& outcome,
                                    std::string_view expected_signer) {
  // Exit codes 10 to 12 come from the script. Any other code, including failures of PowerShell
  // itself, is reported as a run failure with its number.
  switch (outcome.exit_code) {
    case 0:
      return success();
    case 10:
      return Error("Downloaded installer Authenticode signature is not valid (status: " +
                   trimmed_output(outcome.standard_error) + ")");
    case 11:
      return Error("Downloaded installer signer does not match " + std::string(expected_signer) +
                   " (subject: " + trimmed_output(outcome.standard_error) + ")");
    case 12:
      return Error("Could not pass the installer path to signature verification");
    default:
      return Error("Installer signature verification could not run (PowerShell exit: Some(" +
                   std::to_string(outcome.exit_code) + "))");
  }
}

Result<void> verify_installer_signature(platform::Machine& machine, const platform::WinPath& path,
                                        std::string_view expected_signer) {
  // A missing file fails before PowerShell starts. Links are not followed, so only the entry at
  // the path itself has to exist.
  if (!machine.files().metadata(path, /*follow_links=*/false).ok())
    return Error("Downloaded installer was not found for signature verification");
  ROVENDAL_ASSIGN_OR_RETURN(platform::WinPath powershell,
                            services::windows_powershell_path(machine));
  // A failure to start the process is returned as it is. A run that finishes with any exit code
  // goes to signature_check_result.
  ROVENDAL_ASSIGN_OR_RETURN(
      platform::ProcessOutcome outcome,
      machine.runner().run(signature_check_request(powershell, path, expected_signer)));
  return signature_check_result(outcome, expected_signer);
}

}  // namespace rovendal::update
