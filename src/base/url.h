#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace rovendal {

// An absolute URL parsed and serialised the way the WHATWG URL Standard does it, for the schemes
// this program meets. The special schemes (http, https, ws, wss, ftp) get the full treatment:
// lower-cased scheme and host, IDNA and IPv4/IPv6 host forms, default ports dropped, dot
// segments resolved, backslashes read as slashes, and the standard's percent-encode sets. Other
// schemes keep an opaque host and path; "file" URLs are read like other non-special ones.
//
// Parse failures carry the standard's names for them: "relative URL without a base",
// "empty host", "invalid port number", "invalid IPv4 address", "invalid IPv6 address",
// "invalid domain character", "invalid international domain name".
class Url {
 public:
  static Result<Url> parse(std::string_view input);
  // Parses `input` as a reference relative to `base`.
  static Result<Url> parse(std::string_view input, const Url& base);

  const std::string& scheme() const { return scheme_; }
  bool is_special() const;
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  const std::optional<std::string>& host() const { return host_; }
  std::optional<std::uint16_t> port() const { return port_; }
  // True when the path is a list of segments (always for special schemes).
  bool has_path_segments() const { return !opaque_path_.has_value(); }
  const std::vector<std::string>& path_segments() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  // Appends one path segment (replacing a trailing empty one), percent-encoding everything but
  // unreserved characters and the sub-delimiters that are plain data in a path, "%" included,
  // so the result always names exactly this one segment. Refuses "." and ".." and a URL
  // without path segments.
  Result<void> push_path_segment(std::string_view segment);
  // Replaces the query by the pairs, application/x-www-form-urlencoded.
  void set_query_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);
  void clear_query() { query_.reset(); }
  void clear_fragment() { fragment_.reset(); }

  std::string serialize() const;

  bool operator==(const Url& other) const { return serialize() == other.serialize(); }

 private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The application/x-www-form-urlencoded byte serialisation: ASCII letters, digits, "*", "-",
// "." and "_" as they are, a blank as "+", every other byte as "%XX" (upper-case hex).
std::string form_urlencode(std::string_view text);
// The pairs serialised as a form: "key=value" joined by "&", each side form-urlencoded.
std::string form_urlencode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);

// The application/x-www-form-urlencoded parser: "&" separates pairs (empty ones are skipped), the
// first "=" separates name and value, "+" is a blank, percent escapes are decoded, and bytes that
// are not UTF-8 become U+FFFD. Pairs keep their order; repeated names are all kept.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view text);

}  // namespace rovendal
