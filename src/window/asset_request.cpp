/*
 * Answers the embedded page's asset requests. A URL on the asset origin is mapped to an embedded
 * asset by its path, decompressed, and returned with a content type chosen from its extension.
 * Failures become plain-text answers: 404 for a foreign or unknown URL, and 500 when decompression
 * fails. HTML answers also carry the content security policy header.
 */
#include "window/asset_request.h"

#include <array>

#include "window/content_security_policy.h"
#include "window/page_address.h"

namespace rovendal::window {
namespace {

struct ExtensionType {
  std::string_view extension;
  std::string_view content_type;
};

constexpr std::array kContentTypes = {
    ExtensionType{".html", "text/html"},        ExtensionType{".js", "text/javascript"},
    ExtensionType{".mjs", "text/javascript"},   ExtensionType{".css", "text/css"},
    ExtensionType{".json", "application/json"}, ExtensionType{".png", "image/png"},
    ExtensionType{".ico", "image/x-icon"},      ExtensionType{".svg", "image/svg+xml"},
    ExtensionType{".woff2", "font/woff2"},
};

AssetAnswer plain_answer(int status, std::string text) {
  return AssetAnswer{status, "text/plain", std::move(text), {}};
}

}  // namespace

std::string_view content_type_for_path(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  // Only a dot in the last path segment counts, so "/a.b/file" has no extension and gets
  // application/octet-stream. The match is case-sensitive, so ".PNG" falls back too.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view extension = path.substr(dot);
    for (const ExtensionType& entry : kContentTypes) {
      if (entry.extension == extension)
        return entry.content_type;
    }
  }
  return "application/octet-stream";
}

AssetAnswer answer_asset_request(std::span<const EmbeddedAsset> assets, std::string_view url) {
  std::optional<UrlParts> parts = split_url(url);
  if (!parts || !is_asset_origin(url))
    return plain_answer(404, "Not found");
  // The root path serves the index page; every other path is looked up as given.
  std::string path = parts->path == "/" ? "/index.html" : parts->path;
  const EmbeddedAsset* asset = find_asset(assets, path);
  if (asset == nullptr)
    return plain_answer(404, "Not found");
  Result<std::string> bytes = decompress_asset(*asset);
  // The decompression error's text becomes the body of the 500 answer.
  if (!bytes.ok())
    return plain_answer(500, bytes.error().text());
  AssetAnswer answer{200, std::string(content_type_for_path(path)), std::move(bytes).value(), {}};
  // The policy header is added only for content typed text/html, such as the index page.
  if (answer.content_type == "text/html") {
    answer.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
  }
  return answer;
}

}  // namespace rovendal::window
