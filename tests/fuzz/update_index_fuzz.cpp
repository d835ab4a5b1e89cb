// The Manager's self-update index and the version rules of both updates. An index that reads is
// written as the pending record and reads back the same, and writing is stable; an index that
// passes the checks offers exactly the trusted setup program: its file name, size, checksum and
// address (the store's folder for that version, nothing added) are what the rules allow. The
// version rules order any versions totally, the two updates rank alike, and no two versions are
// each newer than the other. The input is an index; its first three lines are also versions.

#include <compare>

#include "base/url.h"
#include "fuzz_check.h"
#include "update/background/version_rules.h"
#include "update/self_update/index.h"
#include "update/self_update/rules.h"

namespace rovendal::fuzz {
namespace {

// Store origin given to the validator; check_accepted then requires an accepted address to have
// exactly this scheme and host, with no port, user, password, query or fragment.
constexpr std::string_view kStore = "https://files.example";

// Compares field by field the six values a written index must keep: version, release time, and the
// file's name, address, size and checksum.
bool same_index(const update::InstallerUpdateIndex& a, const update::InstallerUpdateIndex& b) {
  return a.version == b.version && a.released_at == b.released_at &&
         a.file.filename == b.file.filename && a.file.url == b.file.url &&
         a.file.size == b.file.size && a.file.sha256 == b.file.sha256;
}

// Re-derives each rule on its own for an index the validator accepted, where `version` is the text
// the validator returned, so a validator that lets through anything looser fails one of these
// requires.
void check_accepted(const update::InstallerUpdateIndex& index, const std::string& version) {
  const update::InstallerUpdateFile& file = index.file;
  require(update::parse_installer_version(version).ok(), "an accepted version reads", version);
  require(file.filename == update::accepted_installer_filename(version),
          "an accepted file is the setup program of its version", file.filename);
  // The range is inclusive at both ends, so a zero-byte file is never accepted and one of exactly
  // kMaxInstallerUpdateSize bytes is.
  require(file.size >= 1 && file.size <= update::kMaxInstallerUpdateSize,
          "an accepted size is within the limit", file.filename);
  // Hex digits of either case pass, so only the checksum's length and alphabet are checked, not
  // its value.
  require(file.sha256.size() == 64 &&
              file.sha256.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos,
          "an accepted checksum is 64 hexadecimal digits", file.sha256);
  const Result<Url> url = Url::parse(file.url);
  require(url.ok(), "an accepted address reads", file.url);
  // The decoded path must be a fixed folder chain, then the accepted version, then the
  // architecture folder, then the file name; for version 2.3.0 that is
  // public/installer/windows/2.3.0/x64/ followed by the file name.
  const std::vector<std::string> expected = {"public", "installer", "windows",
                                             version,  "x64",       file.filename};
  require(url->scheme() == "https" && url->host() == "files.example" && !url->port() &&
              url->username().empty() && url->password().empty() && !url->query() &&
              !url->fragment(),
          "an accepted address is on the store's origin alone", file.url);
  const std::vector<std::string>& segments = url->path_segments();
  // Checking the count first rejects any extra or missing folder and keeps the loop below within
  // `expected`.
  require(segments.size() == expected.size(), "an accepted address has the trusted folder",
          file.url);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    require(percent_decoded(segments[i]) == expected[i],
            "an accepted address names the trusted folder and file", file.url);
  }
}

// Unparsed input is skipped. For the rest, parse, write, parse must give back the same index, and
// a second write must give identical bytes.
void check_index(std::string_view text) {
  const Result<update::InstallerUpdateIndex> index = update::parse_installer_update_index(text);
  if (!index.ok())
    return;
  const std::string written = update::serialize_installer_update_index(*index);
  const Result<update::InstallerUpdateIndex> again = update::parse_installer_update_index(written);
  require(again.ok() && same_index(*again, *index), "a written index reads back the same", written);
  require(update::serialize_installer_update_index(*again) == written, "writing is stable",
          written);
  // The if-initializer keeps `version` scoped to the accepted case, and check_accepted receives
  // the validator's own version text.
  if (const Result<std::string> version =
          update::validate_installer_update_metadata(*index, kStore);
      version.ok()) {
    check_accepted(*index, *version);
  }
}

// Every text is first checked against itself, even if it does not parse. Parsed versions are kept
// beside their original text so that the pairwise checks can also call the string-based rules.
// With at most three versions this makes at most 9 pairs and 27 transitivity triples.
void check_versions(const std::vector<std::string_view>& texts) {
  std::vector<Semver> versions;
  std::vector<std::string_view> read;
  for (std::string_view text : texts) {
    if (Result<Semver> version = update::parse_installer_version(text); version.ok()) {
      versions.push_back(*version);
      read.push_back(text);
    }
    require(!update::is_major_update(text, text) && !update::is_feature_update(text, text),
            "a version is no major or feature update of itself", text);
  }
  for (std::size_t i = 0; i < versions.size(); ++i) {
    for (std::size_t j = 0; j < versions.size(); ++j) {
      const Semver& a = versions[i];
      const Semver& b = versions[j];
      const std::string detail = std::string(read[i]) + " " + std::string(read[j]);
      const std::strong_ordering ab = rank_semver(a, b);
      // Applying 0 <=> ab turns less into greater and keeps equal, so rank(b, a) must mirror
      // rank(a, b); when i == j, a version must rank equal to itself.
      require(rank_semver(b, a) == (0 <=> ab), "ranking is antisymmetric", detail);
      for (const Semver& c : versions) {
        // Transitivity is only checked when its premise holds: a <= b and b <= c together require
        // a <= c.
        if (ab <= 0 && rank_semver(b, c) <= 0)
          require(rank_semver(a, c) <= 0, "ranking is transitive", detail);
      }
      const Result<bool> newer = update::is_newer_installer(read[i], read[j]);
      const Result<bool> older = update::is_newer_installer(read[j], read[i]);
      require(newer.ok() && older.ok() && !(*newer && *older),
              "no two versions are each newer than the other", detail);
      // is_newer_installer must agree with rank_semver, so text i is newer than text j exactly
      // when a ranks above b.
      require(*newer == (ab > 0), "both updates rank alike", detail);
      // The installed record carries text j as its version, so the availability of text i must
      // match the same ranking.
      const tracker::InstalledMetadata installed{std::string(read[j]), "production", "b1"};
      const Result<bool> available = update::is_update_available(installed, read[i], "b1");
      require(available.ok() && *available == (ab > 0),
              "a release is available exactly when it ranks higher", detail);
      require(
          !(update::is_major_update(read[i], read[j]) && update::is_major_update(read[j], read[i])),
          "no two versions are each a major update of the other", detail);
    }
  }
}

}  // namespace
}  // namespace rovendal::fuzz

// The whole input is tried as an index, and up to its first three lines are tried as versions.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal::fuzz;
  const std::string_view text = input_text(data, size);
  check_index(text);
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  // Stops after three lines or once the input is used up. For example, "1.0.0\n2.0.0" yields two
  // texts, and a single trailing line feed leaves `rest` empty, so no empty third text is added.
  for (int line = 0; line < 3 && !rest.empty(); ++line) {
    const auto [first, after] = split_once(rest, '\n');
    lines.push_back(first);
    rest = after;
  }
  check_versions(lines);
  return 0;
}
