// The Semantic Versioning reader: a version reads back from its own text, unchanged, and the
// precedence is a total order. The input is up to three versions, one a line.

#include <compare>

#include "base/semver.h"
#include "fuzz_check.h"

namespace rovendal::fuzz {
namespace {

std::strong_ordering reversed(std::strong_ordering order) {
  return 0 <=> order;
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  std::vector<Semver> versions;
  std::string_view rest = input_text(data, size);
  for (int line = 0; line < 3; ++line) {
    const auto [text, after] = split_once(rest, '\n');
    rest = after;
    const Result<Semver> version = parse_semver(text);
    if (!version.ok())
      continue;
    require(version->to_string() == text, "a version is written as it was read", text);
    const Result<Semver> again = parse_semver(version->to_string());
    require(again.ok() && again->to_string() == version->to_string() &&
                compare_semver(*again, *version) == std::strong_ordering::equal,
            "a written version reads again as the same version", text);
    versions.push_back(*version);
  }
  for (const Semver& a : versions) {
    for (const Semver& b : versions) {
      const std::strong_ordering ab = compare_semver(a, b);
      require(compare_semver(b, a) == reversed(ab), "precedence is antisymmetric",
              a.to_string() + " " + b.to_string());
      for (const Semver& c : versions) {
        if (ab <= 0 && compare_semver(b, c) <= 0) {
          require(compare_semver(a, c) <= 0, "precedence is transitive",
                  a.to_string() + " " + b.to_string() + " " + c.to_string());
        }
      }
    }
  }
  return 0;
}
