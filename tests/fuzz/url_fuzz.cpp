// The URL parser: a parsed URL serialises to text that parses to the same URL, also when the
// input is resolved against a base, and a pushed path segment names exactly that one segment.
// The input is one URL, optionally followed by a line feed and text that is tried as a path
// segment.

#include <algorithm>

#include "base/url.h"
#include "fuzz_check.h"

namespace rovendal::fuzz {
namespace {

constexpr std::string_view kBase = "https://files.example/b123/windows/";

void check_round_trip(const Url& url, std::string_view input) {
  const std::string serialized = url.serialize();
  const Result<Url> again = Url::parse(serialized);
  require(again.ok(), "a serialised URL parses again",
          std::string(input) + " -> " + serialized + ": " +
              (again.ok() ? std::string() : again.error().text()));
  require(again->serialize() == serialized, "serialising is stable",
          std::string(input) + " -> " + serialized + " -> " + again->serialize());
  require(again->scheme() == url.scheme() && again->host() == url.host() &&
              again->port() == url.port() && again->username() == url.username() &&
              again->password() == url.password() &&
              again->path_segments() == url.path_segments() && again->query() == url.query() &&
              again->fragment() == url.fragment(),
          "a serialised URL parses to the same parts", std::string(input) + " -> " + serialized);
}

void check_pushed_segment(const Url& base, std::string_view segment) {
  Url url = base;
  if (!url.push_path_segment(segment).ok() || segment.empty())
    return;
  const Result<Url> again = Url::parse(url.serialize());
  require(again.ok(), "a URL with a pushed segment parses", url.serialize());
  std::vector<std::string> expected = base.path_segments();
  if (!expected.empty() && expected.back().empty())
    expected.pop_back();
  const std::vector<std::string>& found = again->path_segments();
  require(found.size() == expected.size() + 1 &&
              std::equal(expected.begin(), expected.end(), found.begin()),
          "a pushed segment adds exactly one segment", url.serialize());
  require(percent_decoded(found.back()) == segment, "the pushed segment decodes to its text",
          url.serialize());
  require(!again->query() && !again->fragment(), "a pushed segment starts no query or fragment",
          url.serialize());
}

}  // namespace
}  // namespace rovendal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovendal;
  using namespace rovendal::fuzz;
  const auto [input, segment] = split_once(input_text(data, size), '\n');
  static const Url base = Url::parse(kBase).value();
  if (const Result<Url> url = Url::parse(input); url.ok()) {
    check_round_trip(*url, input);
    if (url->has_path_segments() && !url->query() && !url->fragment())
      check_pushed_segment(*url, segment);
  }
  if (const Result<Url> relative = Url::parse(input, base); relative.ok())
    check_round_trip(*relative, input);
  check_pushed_segment(base, segment);
  (void)form_urlencode(input);
  return 0;
}
