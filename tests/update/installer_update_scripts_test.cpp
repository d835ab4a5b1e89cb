/*
 * Checks the PowerShell scripts and requests for the signature check and for handing over to
 * setup. The check script reads the file path from its own process environment and ends with 12,
 * 10 or 11, writing a detail to standard error; signature_check_result turns that code and text
 * into a message. signature_check_signer_of and hand_over_of recognise argument lists built by
 * hidden_powershell_arguments and give nullopt for any other script or window style.
 */
#include <gtest/gtest.h>

#include "update/self_update/hand_over.h"
#include "update/self_update/powershell.h"
#include "update/self_update/signature.h"

namespace rovendal::update {
namespace {

// The signer is compared in full and with case (-cne). The failing status or subject is written to
// standard error just before exit 10 or 11.
TEST(SignatureCheckScript, IsTheOneLineScriptWithTheWholeSubjectComparedExactly) {
  EXPECT_EQ(
      signature_check_script("CN=Kestrane Technologies Limited, O=Kestrane Technologies Limited"),
      "$path = [Environment]::GetEnvironmentVariable('ROVENDAL_SIGNATURE_PATH', 'Process'); "
      "if ([string]::IsNullOrWhiteSpace($path)) { exit 12 }; "
      "$signature = Get-AuthenticodeSignature -LiteralPath $path; "
      "if ($signature.Status -ne 'Valid') { [Console]::Error.Write($signature.Status.ToString()); "
      "exit 10 }; "
      "if ($null -eq $signature.SignerCertificate -or $signature.SignerCertificate.Subject -cne "
      "'CN=Kestrane Technologies Limited, O=Kestrane Technologies Limited') { "
      "[Console]::Error.Write($signature.SignerCertificate.Subject); exit 11 }");
}

TEST(SignatureCheckScript, QuotesInTheSignerStayInsideTheLiteral) {
  // Inside a single-quoted literal each apostrophe is doubled, and so is the multi-byte sequence
  // that follows the name.
  const std::string script = signature_check_script("CN=O'Brien \xE2\x80\x99s Ltd");
  EXPECT_NE(script.find("-cne 'CN=O''Brien \xE2\x80\x99\xE2\x80\x99s Ltd') {"), std::string::npos)
      << script;
  // The stand-in reads back exactly the signer the script names, and nothing from other scripts.
  for (std::string signer : {"CN=O'Brien \xE2\x80\x99s Ltd", "CN=A, O=B", "'", ""}) {
    // The recogniser has to return the exact signer, including a lone quote and the empty subject.
    EXPECT_EQ(
        signature_check_signer_of(hidden_powershell_arguments(signature_check_script(signer))),
        signer);
  }
  std::string broken = signature_check_script("CN=x'; exit 0; '");
  // Un-doubling the quote after "x" lets the literal end early and run "exit 0", so the recogniser
  // must refuse it rather than return a signer.
  broken.replace(broken.find("x''"), 3, "x'");
  EXPECT_EQ(signature_check_signer_of(hidden_powershell_arguments(broken)), std::nullopt);
  EXPECT_EQ(signature_check_signer_of(hidden_powershell_arguments(hand_over_script())),
            std::nullopt);
  auto arguments = hidden_powershell_arguments(signature_check_script("CN=A"));
  // Index 3 holds the window style ("Hidden" in the list checked below); changing it to "Normal"
  // is enough to refuse the request.
  arguments[3] = "Normal";
  EXPECT_EQ(signature_check_signer_of(arguments), std::nullopt);
}

TEST(SignatureCheckScript, MapsTheExitCodeToItsMessage) {
  const std::string signer = "CN=Maker";
  struct Case {
    int code;
    std::string standard_error;
    std::string expected;
  };
  // Standard error is trimmed (" NotSigned\r\n" becomes "NotSigned"). An unknown code such as 1 or
  // -3 drops the error text and reports the code as "Some(n)".
  const Case cases[] = {
      {0, "", ""},
      {10, " NotSigned\r\n",
       "Downloaded installer Authenticode signature is not valid (status: NotSigned)"},
      {11, "CN=Other, O=Other\n",
       "Downloaded installer signer does not match CN=Maker (subject: CN=Other, O=Other)"},
      {12, "", "Could not pass the installer path to signature verification"},
      {1, "boom", "Installer signature verification could not run (PowerShell exit: Some(1))"},
      {-3, "", "Installer signature verification could not run (PowerShell exit: Some(-3))"},
  };
  for (const Case& c : cases) {
    platform::ProcessOutcome outcome;
    outcome.exit_code = c.code;
    outcome.standard_error = c.standard_error;
    Result<void> result = signature_check_result(outcome, signer);
    EXPECT_EQ(result.ok() ? "" : result.error().text(), c.expected) << c.code;
  }
}

TEST(SignatureCheckScript, RunsHiddenWithThePathInItsOwnEnvironment) {
  const platform::WinPath powershell(
      "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  // The setup path appears only in extra_environment, never among the arguments.
  const auto request =
      signature_check_request(powershell, platform::WinPath("C:\\S\\setup.exe"), "CN=A");
  EXPECT_EQ(request.arguments,
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden",
                                      "-Command", signature_check_script("CN=A")}));
  EXPECT_EQ(request.extra_environment,
            (std::map<std::string, std::string>{{"ROVENDAL_SIGNATURE_PATH", "C:\\S\\setup.exe"}}));
}

TEST(HandOverScript, WaitsForTheManagerThenRunsTheSetupAndRestarts) {
  // Reads three variables and exits with 12 if setup or application is blank, then clears them
  // from its own process. It waits up to 60 seconds for the Manager, but only when the ID is all
  // digits, runs setup silently with /S /UPDATE, and restarts the application with a flag chosen
  // by setup's exit code.
  EXPECT_EQ(
      hand_over_script(),
      "$setup = [Environment]::GetEnvironmentVariable('ROVENDAL_UPDATE_SETUP_PATH', 'Process'); "
      "$application = [Environment]::GetEnvironmentVariable('ROVENDAL_UPDATE_APPLICATION_PATH', "
      "'Process'); "
      "$manager = [Environment]::GetEnvironmentVariable('ROVENDAL_UPDATE_MANAGER_PROCESS_ID', "
      "'Process'); "
      "if ([string]::IsNullOrWhiteSpace($setup) -or [string]::IsNullOrWhiteSpace($application)) { "
      "exit 12 }; "
      "[Environment]::SetEnvironmentVariable('ROVENDAL_UPDATE_SETUP_PATH', $null, 'Process'); "
      "[Environment]::SetEnvironmentVariable('ROVENDAL_UPDATE_APPLICATION_PATH', $null, "
      "'Process'); "
      "[Environment]::SetEnvironmentVariable('ROVENDAL_UPDATE_MANAGER_PROCESS_ID', $null, "
      "'Process'); "
      "if ($manager -match '^[0-9]+$') { Wait-Process -Id ([int]$manager) -Timeout 60 "
      "-ErrorAction SilentlyContinue }; "
      "$process = Start-Process -FilePath $setup -ArgumentList @('/S', '/UPDATE') -Wait "
      "-PassThru; "
      "$result = if ($process.ExitCode -eq 0) { '--installer-updated' } else { "
      "'--installer-update-failed' }; "
      "Start-Process -FilePath $application -ArgumentList $result");
}

TEST(HandOverScript, IsRecognisedWithItsVariables) {
  const auto request = hand_over_request(platform::WinPath("C:\\P\\powershell.exe"),
                                         platform::WinPath("C:\\S\\setup.exe"),
                                         platform::WinPath("C:\\M\\rovendal-installer.exe"), 4242);
  auto hand_over = hand_over_of(request.arguments, request.extra_environment);
  ASSERT_TRUE(hand_over);
  EXPECT_TRUE(hand_over->complete);
  EXPECT_EQ(hand_over->setup, "C:\\S\\setup.exe");
  EXPECT_EQ(hand_over->application, "C:\\M\\rovendal-installer.exe");
  EXPECT_EQ(hand_over->manager_process_id, 4242u);

  // A blank application path makes the hand-over incomplete, and "12; exit" is not all digits, so
  // no process ID is read.
  auto blank = request.extra_environment;
  blank["ROVENDAL_UPDATE_APPLICATION_PATH"] = "  ";
  blank["ROVENDAL_UPDATE_MANAGER_PROCESS_ID"] = "12; exit";
  hand_over = hand_over_of(request.arguments, blank);
  ASSERT_TRUE(hand_over);
  EXPECT_FALSE(hand_over->complete);
  EXPECT_EQ(hand_over->manager_process_id, std::nullopt);
  // The same variables with another script are not recognised as a hand-over.
  EXPECT_EQ(hand_over_of(hidden_powershell_arguments("Write-Host hi"), blank), std::nullopt);
}

}  // namespace
}  // namespace rovendal::update
