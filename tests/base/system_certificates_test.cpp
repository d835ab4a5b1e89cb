/*
 * Builds temporary folders holding placeholder certificate files with chosen names. Each case
 * checks whether folder_holds_certificates_by_hash accepts that folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/http/system_certificates.h"

namespace rovendal::http {
namespace {

namespace fs = std::filesystem;

// A folder that holds files of the given names, removed with the fixture.
class CertificateFolder {
 public:
  explicit CertificateFolder(const std::vector<std::string>& names) {
    std::string pattern = (fs::temp_directory_path() / "rovendal-certs-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern lives in a writable,
    // non-const string.
    path_ = mkdtemp(pattern.data());
    for (const std::string& name : names)
      std::ofstream(fs::path(path_) / name) << "-----BEGIN CERTIFICATE-----\n";
  }
  ~CertificateFolder() { fs::remove_all(path_); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// The names that count here are eight hex digits in either case, a dot and a decimal suffix.
// Another suffix, an empty suffix, seven digits, another separator or a non-hex digit do not
// count, and neither does an empty folder.
TEST(SystemCertificatesTest, AFolderServesOnlyWithCertificatesNamedByHash) {
  const struct {
    std::vector<std::string> names;
    bool serves;
  } cases[] = {
      {{"ca-certificates.crt", "5ad8a5d6.0"}, true},
      {{"02265526.12"}, true},
      {{"5AD8A5D6.0"}, true},
      {{"ca-certificates.crt", "Some_Root_CA.pem"}, false},
      {{"5ad8a5d6.pem", "5ad8a5d6.", "5ad8a5d.0", "5ad8a5d6x0", "5ad8a5g6.0"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    const CertificateFolder folder(c.names);
    SCOPED_TRACE(testing::PrintToString(c.names));
    EXPECT_EQ(folder_holds_certificates_by_hash(folder.path()), c.serves);
  }
  // A folder that does not exist gives false rather than an error.
  EXPECT_FALSE(folder_holds_certificates_by_hash("/nonexistent/rovendal-certs"));
}

}  // namespace
}  // namespace rovendal::http
