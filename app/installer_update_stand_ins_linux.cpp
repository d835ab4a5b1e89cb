/*
 * Adds two extensions to the emulated machine's powershell.exe, plus the lookup of the hand-over
 * helper. Each class first asks an update helper whether the run is meant for it; if not, the run
 * goes to the fallback, so handlers can be chained, each taking one kind of run. The signature
 * check runs osslsigncode twice on the mapped host file: `verify` for the status, then
 * `extract-signature`, whose output OpenSSL parses for the signer subject. The hand-over spawns
 * the helper detached and returns at once.
 */
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "installer_update_stand_ins.h"
#include "platform/host_spawn.h"
#include "update/self_update/hand_over.h"
#include "update/self_update/signature.h"

namespace rovendal::app {

namespace {

constexpr const char* kOsslsigncode = "/usr/bin/osslsigncode";
// This is the CA file used when no code-signing roots are given.
constexpr const char* kSystemRoots = "/etc/ssl/certs/ca-certificates.crt";
// PowerShell's exit code when the script itself fails (a missing file, say).
constexpr int kScriptFailure = 1;

// std::map keeps the lines sorted by name; for example, {PATH: /bin} gives "PATH=/bin".
std::vector<std::string> environment_lines(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : environment)
    lines.push_back(name + "=" + value);
  return lines;
}

std::optional<std::string> variable(const std::map<std::string, std::string>& environment,
                                    std::string_view name) {
  const auto found = environment.find(std::string(name));
  // An empty value counts as unset, so a variable set to "" reads the same as an absent one.
  if (found == environment.end() || found->second.empty())
    return std::nullopt;
  return found->second;
}

// The status Get-AuthenticodeSignature would give, from what osslsigncode said.
std::string signature_status(const platform::ProcessOutcome& verified) {
  // Searches both streams joined, so a marker counts wherever it was printed.
  const std::string said = verified.standard_output + "\n" + verified.standard_error;
  // The first matching test wins: output holding both MISMATCH and "Signature verification:
  // failed" maps to HashMismatch, not NotTrusted.
  if (said.find("No signature found") != std::string::npos)
    return "NotSigned";
  if (said.find("MISMATCH") != std::string::npos)
    return "HashMismatch";
  if (said.find("unsupported input file type") != std::string::npos)
    return "NotSupportedFileFormat";
  if (said.find("Signature verification: failed") != std::string::npos)
    return "NotTrusted";
  // Valid needs all three: exit code 0, the ok line and "Succeeded"; anything else unmatched is
  // UnknownError.
  if (verified.exit_code == 0 && said.find("Signature verification: ok") != std::string::npos &&
      said.find("Succeeded") != std::string::npos) {
    return "Valid";
  }
  return "UnknownError";
}

// A value as Windows writes it in a distinguished name: in double quotes (inner ones doubled) when
// it holds a character that would otherwise end or split it.
std::string windows_name_value(const std::string& value) {
  // For example, `Example, Inc.` holds a comma and becomes `"Example, Inc."`, `say "hi"` becomes
  // `"say ""hi"""`, and an empty value becomes `""`.
  const bool quote = value.empty() || value.front() == ' ' || value.back() == ' ' ||
                     value.find_first_of(",+=\"\n<>#;") != std::string::npos;
  if (!quote)
    return value;
  std::string quoted = "\"";
  for (char c : value) {
    quoted += c;
    if (c == '"')
      quoted += '"';
  }
  return quoted + "\"";
}

// OpenSSL's short names for these two attributes are ST and emailAddress, which differ from the
// Windows names; every other attribute uses OpenSSL's short name, or OID when it has none.
std::string windows_attribute_name(int nid) {
  switch (nid) {
    case NID_stateOrProvinceName:
      return "S";
    case NID_pkcs9_emailAddress:
      return "E";
    default: {
      const char* name = OBJ_nid2sn(nid);
      return name != nullptr ? name : "OID";
    }
  }
}

// The subject as X509Certificate2.Subject shows it: the last relative name first, ", " between.
std::string windows_subject(X509_NAME* name) {
  std::string subject;
  // Walks the entries from last to first, so a name stored as C, O, CN gives "CN=.., O=.., C=..".
  for (int i = X509_NAME_entry_count(name) - 1; i >= 0; --i) {
    X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
    // An entry whose value cannot be converted to UTF-8 is left out, and the rest of the subject
    // is still built.
    if (length < 0)
      continue;
    const std::string value(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    if (!subject.empty())
      subject += ", ";
    subject += windows_attribute_name(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)));
    subject += '=';
    subject += windows_name_value(value);
  }
  return subject;
}

// The signer certificate's subject, read from the signature osslsigncode takes out of the file.
std::optional<std::string> signer_subject(const std::string& host_file) {
  // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
  char folder_template[] = "/tmp/rovendal-signature-XXXXXX";
  if (mkdtemp(folder_template) == nullptr)
    return std::nullopt;
  const std::string folder = folder_template;
  const std::string der = folder + "/signature.p7";
  const platform::HostCommand extract{
      kOsslsigncode, {"extract-signature", "-in", host_file, "-out", der}, {}, std::nullopt};
  std::optional<std::string> subject;
  auto extracted = platform::run_host_command(extract);
  if (extracted.ok() && extracted->exit_code == 0) {
    std::ifstream in(der, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(data.data());
    PKCS7* signature = d2i_PKCS7(nullptr, &cursor, static_cast<long>(data.size()));
    if (signature != nullptr) {
      // Only the first signer's subject is taken; with no extra certificates passed, the signers
      // are looked up among the signature's own certificates.
      STACK_OF(X509)* signers = PKCS7_get0_signers(signature, nullptr, 0);
      if (signers != nullptr && sk_X509_num(signers) > 0)
        subject = windows_subject(X509_get_subject_name(sk_X509_value(signers, 0)));
      sk_X509_free(signers);
      PKCS7_free(signature);
    }
  }
  // The temporary file and folder are removed whether or not extraction succeeded; an empty result
  // means no subject could be read.
  std::remove(der.c_str());
  rmdir(folder.c_str());
  return subject;
}

platform::ProcessOutcome exit_with(int code, std::string standard_error = {}) {
  platform::ProcessOutcome outcome;
  outcome.exit_code = code;
  outcome.standard_error = std::move(standard_error);
  return outcome;
}

class SignatureCheckStandIn final : public platform::StandInProgram {
 public:
  // `paths` is held by reference, so the EmulatedPaths object must outlive this one.
  SignatureCheckStandIn(const platform::EmulatedPaths& paths, std::string code_signing_roots,
                        std::shared_ptr<platform::StandInProgram> fallback)
      : paths_(paths),
        code_signing_roots_(std::move(code_signing_roots)),
        fallback_(std::move(fallback)) {}

  Result<platform::ProcessOutcome> run(const platform::StandInRun& run) override {
    std::optional<std::string> signer = update::signature_check_signer_of(run.arguments);
    // No signer means this run is not the signature check, so it goes to the fallback, or yields a
    // default outcome when there is no fallback.
    if (!signer)
      return fallback_ ? fallback_->run(run) : platform::ProcessOutcome{};
    std::optional<std::string> path = variable(run.environment, update::kSignaturePathVariable);
    // A missing, empty or whitespace-only path gives 12 before any file is touched.
    if (!path || path->find_first_not_of(" \t\r\n") == std::string::npos)
      return exit_with(12);
    Result<std::string> host = paths_.to_host(platform::WinPath(*path));
    // A path that cannot be mapped or read gives the script-failure code with PowerShell's
    // missing-path message.
    if (!host.ok() || access(host->c_str(), R_OK) != 0)
      return exit_with(kScriptFailure, "Cannot find path '" + *path + "'");
    const platform::HostCommand verify{
        kOsslsigncode, {"verify", "-in", *host, "-CAfile", code_signing_roots_}, {}, std::nullopt};
    Result<platform::ProcessOutcome> verified = platform::run_host_command(verify);
    if (!verified.ok())
      return exit_with(kScriptFailure, verified.error().text());
    // Trust is checked before the signer: an untrusted signature gives 10 with its status, and a
    // valid signature by another signer gives 11 with the subject read, or an empty text when none
    // could be read.
    const std::string status = signature_status(*verified);
    if (status != "Valid")
      return exit_with(10, status);
    std::optional<std::string> subject = signer_subject(*host);
    if (!subject || *subject != *signer)
      return exit_with(11, subject.value_or(""));
    return exit_with(0);
  }

 private:
  const platform::EmulatedPaths& paths_;
  std::string code_signing_roots_;
  std::shared_ptr<platform::StandInProgram> fallback_;
};

class HandOverStandIn final : public platform::StandInProgram {
 public:
  HandOverStandIn(std::string helper, std::shared_ptr<platform::StandInProgram> fallback)
      : helper_(std::move(helper)), fallback_(std::move(fallback)) {}

  Result<platform::ProcessOutcome> run(const platform::StandInRun& run) override {
    std::optional<update::HandOver> hand_over =
        update::hand_over_of(run.arguments, run.environment);
    // Runs that are not the hand-over go to the fallback; an incomplete hand-over exits 12 without
    // spawning anything.
    if (!hand_over)
      return fallback_ ? fallback_->run(run) : platform::ProcessOutcome{};
    if (!hand_over->complete)
      return exit_with(12);
    // The script removes its variables before it starts anything.
    std::map<std::string, std::string> environment = run.environment;
    for (std::string_view name :
         {update::kHandOverSetupVariable, update::kHandOverApplicationVariable,
          update::kHandOverManagerVariable}) {
      environment.erase(std::string(name));
    }
    platform::HostCommand helper{
        helper_,
        {"--setup", hand_over->setup, "--application", hand_over->application},
        environment_lines(environment),
        std::nullopt};
    // --wait-for is added only when the Manager's process id is known; without it, the helper does
    // not wait.
    if (hand_over->manager_process_id) {
      helper.arguments.push_back("--wait-for");
      helper.arguments.push_back(std::to_string(*hand_over->manager_process_id));
    }
    ROVENDAL_TRY(platform::spawn_host_detached(helper));
    return exit_with(0);
  }

 private:
  std::string helper_;
  std::shared_ptr<platform::StandInProgram> fallback_;
};

}  // namespace

std::shared_ptr<platform::StandInProgram> make_signature_check_stand_in(
    const platform::EmulatedPaths& paths, const std::optional<std::string>& code_signing_roots,
    std::shared_ptr<platform::StandInProgram> fallback) {
  // With no roots hook, the system bundle is used.
  return std::make_shared<SignatureCheckStandIn>(paths, code_signing_roots.value_or(kSystemRoots),
                                                 std::move(fallback));
}

std::shared_ptr<platform::StandInProgram> make_hand_over_stand_in(
    std::string helper, std::shared_ptr<platform::StandInProgram> fallback) {
  return std::make_shared<HandOverStandIn>(std::move(helper), std::move(fallback));
}

std::string hand_over_helper_path() {
  char self[PATH_MAX];
  // readlink writes no terminating NUL, so the returned length is what builds the string; on
  // failure, the bare name is returned.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0)
    return "rovendal-hand-over";
  std::string path(self, static_cast<std::size_t>(length));
  // rfind finds the last '/', so /opt/r/rovendal-installer becomes /opt/r/rovendal-hand-over; with
  // no '/', npos + 1 wraps to 0 and only the bare name remains.
  return path.substr(0, path.rfind('/') + 1) + "rovendal-hand-over";
}

}  // namespace rovendal::app
