#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/embedded_asset.h"

namespace rovendal::window {

// The content type the page's files are served with, chosen by the path's extension.
std::string_view content_type_for_path(std::string_view path);

// The answer to one request of the page's origin, independent of the browser engine.
struct AssetAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Answers a request for `url` from `assets`: the decompressed file with its content type (HTML
// with the content security policy), "/" standing for "/index.html"; 404 for a path that is not
// in the table or a URL outside the page's origin; 500 for a damaged file.
AssetAnswer answer_asset_request(std::span<const EmbeddedAsset> assets, std::string_view url);

}  // namespace rovendal::window
