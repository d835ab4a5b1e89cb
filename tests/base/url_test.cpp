/*
 * Checks Url parsing and serialisation against expected strings, then resolution of references
 * against a base, path segment pushing and query form encoding. outcome_of folds both results into
 * one string, with a leading "!" marking a refusal.
 */
#include "base/url.h"

#include <gtest/gtest.h>

namespace rovendal {
namespace {

std::string outcome_of(const Result<Url>& url) {
  return url.ok() ? url->serialize() : "!" + url.error().text();
}

TEST(UrlTest, ParsesAndSerialisesLikeTheStandard) {
  const std::pair<std::string, std::string> cases[] = {
      {"HTTPS://Files.Example:443/a/./b/../c", "https://files.example/a/c"},
      {"  https://h\t/x\n ", "https://h/x"},
      {"https://h", "https://h/"},
      {"https:\\\\h\\a\\b", "https://h/a/b"},
      {"https://h:8443/", "https://h:8443/"},
      {"http://h:80/", "http://h/"},
      {"https://h/a b/\"<>`{}^?q r'#f g`",
       "https://h/a%20b/%22%3C%3E%60%7B%7D%5E?q%20r%27#f%20g%60"},
      {"https://h/%2e%2E/x/%2e", "https://h/x/"},
      {"https://u:p@h/", "https://u:p@h/"},
      {"https://h/é", "https://h/%C3%A9"},
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://[0:0:0:0:0:0:0:1]/", "https://[::1]/"},
      {"https://[2001:db8::1:0:0:1]/", "https://[2001:db8::1:0:0:1]/"},
      {"https://[::ffff:127.0.0.1]/", "https://[::ffff:7f00:1]/"},
      {"https://BÜCHER.example/", "https://xn--bcher-kva.example/"},
      {"https://%41.example/", "https://a.example/"},
      {"mailto:Someone@Example", "mailto:Someone@Example"},
      {"foo://Host/p", "foo://Host/p"},
      {"", "!relative URL without a base"},
      {"/relative", "!relative URL without a base"},
      {"https://", "!empty host"},
      {"https://u@/", "!empty host"},
      {"https://h:65536/", "!invalid port number"},
      {"https://h:8a/", "!invalid port number"},
      {"https://1.2.3.256/", "!invalid IPv4 address"},
      {"https://1.2.3.4.5/", "!invalid IPv4 address"},
      {"https://[1::2::3]/", "!invalid IPv6 address"},
      {"https://[::1/", "!invalid IPv6 address"},
      {"https://a b/", "!invalid domain character"},
      {"https://a%25b/", "!invalid domain character"},
      {"https://xn--a.example/", "!invalid international domain name"},
  };
  for (const auto& [input, outcome] : cases)
    EXPECT_EQ(outcome_of(Url::parse(input)), outcome) << input;
}

TEST(UrlTest, RelativeReferences) {
  // The base carries a query and a fragment, so each case shows which of them a reference keeps.
  // An empty reference keeps the query and drops the fragment, while "?x" replaces the query.
  const Url base = *Url::parse("https://h/a/b/c?q#f");
  const std::pair<std::string, std::string> cases[] = {
      {"d", "https://h/a/b/d"},         {"../d", "https://h/a/d"},    {"/d", "https://h/d"},
      {"//other/d", "https://other/d"}, {"?x", "https://h/a/b/c?x"},  {"#g", "https://h/a/b/c?q#g"},
      {"", "https://h/a/b/c?q"},        {"a#b", "https://h/a/b/a#b"}, {"%2e%2e/x", "https://h/a/x"},
      {"https:d", "https://h/a/b/d"},
  };
  for (const auto& [input, outcome] : cases) {
    EXPECT_EQ(outcome_of(Url::parse(input, base)), outcome) << input;
  }
  // A mailto base has no hierarchical path, so even a plain relative reference is refused.
  EXPECT_EQ(outcome_of(Url::parse("x", *Url::parse("mailto:a"))), "!relative URL without a base");
}

TEST(UrlTest, PushedSegmentIsAlwaysExactlyOneSegment) {
  Url url = *Url::parse("https://h/folder/");
  // Slash, backslash, '#', '?', space and '%' are all escaped. That keeps the text as one segment,
  // and "%2e%2e" cannot later read as "..".
  ASSERT_TRUE(url.push_path_segment("a b#c?d/e%2e%2e\\f").ok());
  EXPECT_EQ(url.serialize(), "https://h/folder/a%20b%23c%3Fd%2Fe%252e%252e%5Cf");
  EXPECT_EQ(url.path_segments().size(), 2u);
  EXPECT_EQ(outcome_of(Url::parse(url.serialize())), url.serialize());
  // ".." would climb a level instead of adding a segment, so it is refused.
  EXPECT_FALSE(url.push_path_segment("..").ok());
  EXPECT_FALSE(Url::parse("mailto:a")->has_path_segments());
}

TEST(UrlTest, FormEncoding) {
  Url url = *Url::parse("https://h/p");
  // Form encoding writes a space as '+', keeps "*-._", escapes '~', '&' and '=', and writes an
  // empty value as "k=".
  url.set_query_pairs({{"a b", "x&y=z*-._~é"}, {"k", ""}});
  EXPECT_EQ(url.serialize(), "https://h/p?a+b=x%26y%3Dz*-._%7E%C3%A9&k=");
}

}  // namespace
}  // namespace rovendal
