/*
 * Parses just enough of an absolute URL (scheme, host, port, path) to classify addresses, and
 * decodes percent escapes. split_url feeds is_asset_origin and is_on_product_site, which
 * decide_navigation tries in that order before refusing.
 */
#include "window/page_address.h"

#include <algorithm>
#include <cctype>

#include "base/hex.h"

namespace rovendal::window {
namespace {

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<UrlParts> split_url(std::string_view url) {
  std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0)
    return std::nullopt;
  UrlParts parts;
  parts.scheme = lower_ascii(url.substr(0, scheme_end));
  std::string_view rest = url.substr(scheme_end + 3);
  std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  if (authority.empty() || authority.find('@') != std::string_view::npos)
    return std::nullopt;
  std::size_t colon = authority.find(':');
  parts.host = lower_ascii(authority.substr(0, colon));
  if (parts.host.empty())
    return std::nullopt;
  // An empty port (host:) still sets port, which is enough for the no-port checks to reject it.
  if (colon != std::string_view::npos)
    parts.port = std::string(authority.substr(colon + 1));
  std::string_view path =
      authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  path = path.substr(0, path.find_first_of("?#"));
  parts.path = path.empty() ? "/" : std::string(path);
  return parts;
}

bool is_asset_origin(std::string_view url) {
  std::optional<UrlParts> parts = split_url(url);
  return parts && parts->scheme == kAssetScheme && parts->host == kAssetHost && !parts->port;
}

bool is_product_site_address(std::string_view url) {
  return url == kProductSiteAddress;
}

bool is_on_product_site(std::string_view url) {
  std::optional<UrlParts> parts = split_url(url);
  // The constant parses, so site is used without a check.
  std::optional<UrlParts> site = split_url(kProductSiteAddress);
  return parts && parts->scheme == site->scheme && parts->host == site->host && !parts->port;
}

NavigationDecision decide_navigation(std::string_view url) {
  if (is_asset_origin(url))
    return NavigationDecision::load;
  if (is_on_product_site(url))
    return NavigationDecision::open_in_browser;
  return NavigationDecision::refuse;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Catches an escape cut short at the end: in ab%4, i is 2 and i + 2 equals the size 4. In %41
    // the digits give 4 * 16 + 1 = 65, the letter A.
    if (i + 2 >= text.size())
      return std::nullopt;
    int high = hex_digit_value(text[i + 1]);
    int low = hex_digit_value(text[i + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    char decoded = static_cast<char>(high * 16 + low);
    if (decoded == '\0')
      return std::nullopt;
    out.push_back(decoded);
    i += 2;
  }
  return out;
}

}  // namespace rovendal::window
