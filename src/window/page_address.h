#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rovendal::window {

// The page's own origin: the embedded files are served under this scheme and host.
inline constexpr std::string_view kAssetScheme = "rovendal";
inline constexpr std::string_view kAssetHost = "localhost";
inline constexpr std::string_view kPageAddress = "rovendal://localhost/index.html";
// The command channel the page posts to: "ipc://localhost/<command name, URL-encoded>".
inline constexpr std::string_view kCommandScheme = "ipc";
// The one web address the page may open in the browser: the product web site's home page.
inline constexpr std::string_view kProductSiteAddress = "https://rovendal.app/";

// The parts of an absolute URL this host looks at. Nothing more is parsed: the page's own
// addresses are simple, and anything unusual is treated as foreign.
struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, without port
  std::optional<std::string> port;
  std::string path;  // from the first "/" after the host, without query and fragment; "/" if none
};

// Splits "scheme://host[:port]/path?query#fragment". Nothing for text that is not of that form
// (no "://", user info, an empty host).
std::optional<UrlParts> split_url(std::string_view url);

// True when `url` belongs to the page's own origin (scheme "rovendal", host "localhost", no port).
bool is_asset_origin(std::string_view url);

// What the window does with a navigation to `url`.
enum class NavigationDecision {
  load,             // the page's own origin
  open_in_browser,  // an https page of the product web site: handed to the default browser
  refuse,           // anything else
};
NavigationDecision decide_navigation(std::string_view url);

// True when `url` is exactly the product web site's home address (the opener's only scope entry).
bool is_product_site_address(std::string_view url);
// True when `url` is an https address on the product web site's host (links the page shows).
bool is_on_product_site(std::string_view url);

// Decodes %XX escapes. Nothing when an escape is malformed or decodes to a NUL byte.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace rovendal::window
