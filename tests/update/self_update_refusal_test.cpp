/*
 * Feeds the Manager's update check one wrong store offer at a time and expects it refused with the
 * text of the check that failed. Each case swaps the loopback store's routes for its own, built
 * from the fixture's signed setup or from a setup signed with other certificates. After the
 * refusal no pending record or prepare lock may stay behind. A last test gives the trusted setup
 * URL a different spelling and expects the download to go ahead.
 */
#include "update/self_update_world.h"

namespace rovendal::update::testing {
namespace {

// One way the store's offer can be wrong, and what the check answers.
struct Refusal {
  // Gives the test instance its name.
  std::string name;
  // Changes what the store serves; `world` signs with its own certificates.
  std::function<std::vector<release_service::Route>(SelfUpdateWorld& world, CodeSigning& signing,
                                                    const std::string& signed_setup)>
      routes;
  // The refusal text as refusal() strips it, without the log reference.
  std::string expected;
};

// Flips the lowest bit of one byte in a copy of `bytes`; the caller's string is left unchanged.
std::string flip_last_byte(std::string bytes) {
  bytes[0x200] ^= 0x01;  // inside the signed code section
  return bytes;
}

class SelfUpdateRefusal : public SelfUpdateWorld, public ::testing::WithParamInterface<Refusal> {
 public:
  // These accessors let a case's route builder get at the fixture's signer and signed setup.
  CodeSigning& signing() { return *signing_; }
  const std::string& signed_setup() const { return setup_bytes_; }
};

TEST_P(SelfUpdateRefusal, RefusesWithTheTextOfTheFailedCheck) {
  service_->set_routes(GetParam().routes(*this, signing(), signed_setup()));
  const nlohmann::json reply = call("prepare_installer_update");
  EXPECT_EQ(refusal(reply), GetParam().expected);
  // Every refusal carries the error log reference as well as its text.
  EXPECT_NE(reply.value("err", "").find(" (logged to "), std::string::npos) << reply.dump();
  EXPECT_FALSE(exists(pending_record()));
  // A refused check must release its prepare lock, or every later check would be refused as
  // already running.
  EXPECT_FALSE(exists("C:\\ProgramData\\RovendalInstaller\\installer-update-prepare.lock"));
}

// The signature status and a closing bracket follow this prefix in each expected text.
const std::string kNotValid = "Downloaded installer Authenticode signature is not valid (status: ";
const std::string kOtherSigner =
    std::string("Downloaded installer signer does not match ") + kMakerSigner + " (subject: ";

INSTANTIATE_TEST_SUITE_P(
    Offers, SelfUpdateRefusal,
    ::testing::Values(
        Refusal{"digest_of_other_bytes",
                [](SelfUpdateWorld&, CodeSigning&, const std::string& setup) {
                  // The index carries the digest of the genuine setup while the store serves
                  // changed bytes, so the download's SHA-256 check fails first.
                  return store_routes(index_json(setup), flip_last_byte(setup));
                },
                "Installer download failed SHA-256 verification"},
        Refusal{"byte_changed_after_signing",
                [](SelfUpdateWorld&, CodeSigning&, const std::string& setup) {
                  // The index digest matches the changed bytes, so the hash check passes and the
                  // Authenticode check reports the mismatch.
                  const std::string tampered = flip_last_byte(setup);
                  return store_routes(index_json(tampered), tampered);
                },
                kNotValid + "HashMismatch)"},
        Refusal{"unsigned",
                [](SelfUpdateWorld&, CodeSigning&, const std::string&) {
                  // A PE file that was never signed, with a matching digest.
                  const std::string plain = small_pe_file();
                  return store_routes(index_json(plain), plain);
                },
                kNotValid + "NotSigned)"},
        Refusal{"untrusted_root",
                [](SelfUpdateWorld&, CodeSigning& signing, const std::string&) {
                  // Signed under a root missing from the trusted roots file, though with the
                  // maker's own subject: a matching name alone is not enough.
                  signing.make_root("stranger");
                  signing.make_signer("copycat", "stranger", kMakerSubject);
                  const std::string setup = signing.sign(small_pe_file(), "copycat");
                  return store_routes(index_json(setup), setup);
                },
                kNotValid + "NotTrusted)"},
        Refusal{"other_signer",
                [](SelfUpdateWorld&, CodeSigning& signing, const std::string&) {
                  // Chains to the trusted root but names another subject; the text shows the
                  // subject in reversed order with ", " between parts.
                  signing.make_signer("other", "trusted", "/C=GB/O=Someone Else/CN=Someone Else");
                  const std::string setup = signing.sign(small_pe_file(), "other");
                  return store_routes(index_json(setup), setup);
                },
                kOtherSigner + "CN=Someone Else, O=Someone Else, C=GB)"},
        Refusal{"signer_that_only_contains_the_name",
                [](SelfUpdateWorld&, CodeSigning& signing, const std::string&) {
                  // The CN is the maker's name but the organisation differs, so the whole subject
                  // is compared, not a part of it; the comma in O gets it quoted.
                  signing.make_signer("lookalike", "trusted",
                                      "/C=GB/O=Not Kestrane Technologies Limited, Really/"
                                      "CN=Kestrane Technologies Limited");
                  const std::string setup = signing.sign(small_pe_file(), "lookalike");
                  return store_routes(index_json(setup), setup);
                },
                kOtherSigner +
                    "CN=Kestrane Technologies Limited, O=\"Not Kestrane Technologies Limited, "
                    "Really\", C=GB)"},
        Refusal{"redirected_index",
                [](SelfUpdateWorld&, CodeSigning&, const std::string& setup) {
                  // The index path answers 302 to another path on the same origin, and following
                  // it is refused.
                  release_service::ScriptedResponse moved;
                  moved.status = 302;
                  moved.headers = {{"Location", "{origin}/public/installer/latest-copy.json"}};
                  auto routes = store_routes(index_json(setup), setup);
                  routes.push_back(routes[0]);
                  routes[1].path = "/public/installer/latest-copy.json";
                  routes[0].responses = {moved};
                  return routes;
                },
                "Installer update index redirected away from its trusted location"},
        Refusal{"redirected_download",
                [](SelfUpdateWorld&, CodeSigning&, const std::string& setup) {
                  // The setup path answers 302 to another path on the same origin where the setup
                  // is also served; the download is refused all the same.
                  release_service::ScriptedResponse moved;
                  moved.status = 302;
                  moved.headers = {{"Location", "{origin}/elsewhere/setup.exe"}};
                  auto routes = store_routes(index_json(setup), setup);
                  routes.push_back(routes[1]);
                  routes[2].path = "/elsewhere/setup.exe";
                  routes[1].responses = {moved};
                  return routes;
                },
                "Installer download redirected away from its trusted location"},
        Refusal{"setup_from_another_place",
                [](SelfUpdateWorld&, CodeSigning&, const std::string& setup) {
                  // The ".." segment moves the URL out of the x64 folder, so once resolved it no
                  // longer names the trusted path.
                  return store_routes(index_json(setup,
                                                 "/public/installer/windows/1.3.0/x64/../"
                                                 "x86/Rovendal.Installer_1.3.0_x64-setup.exe"),
                                      setup);
                },
                "Installer update URL is not the trusted Rovendal location"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// A setup URL spelt differently still names the trusted place: an upper-case scheme and a "./"
// segment are read as the URL Standard reads them, and the download goes ahead.
TEST_F(SelfUpdateWorld, AnIndexUrlInAnotherSpellingOfTheTrustedPlaceDownloads) {
  // The index is parsed and written again with only the x64 URL changed, so its digest and size
  // still match the signed setup.
  nlohmann::json index = nlohmann::json::parse(index_json(setup_bytes_));
  // Upper-case scheme, the loopback address with the store's port, and a "./" segment, which
  // together resolve to the trusted setup path.
  index["platforms"]["windows"]["x64"]["url"] =
      "HTTPS://127.0.0.1:" + std::to_string(service_->port()) +
      "/public/./installer/windows/1.3.0/x64/" + kSetupName;
  service_->set_routes(store_routes(index.dump(), setup_bytes_));
  const nlohmann::json reply = call("prepare_installer_update");
  // Success shows as the staged version in the "ok" reply.
  EXPECT_EQ(reply["ok"]["version"], "1.3.0") << reply.dump() << error_log();
}

}  // namespace
}  // namespace rovendal::update::testing
