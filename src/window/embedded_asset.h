#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace rovendal::window {

// One file of the page, stored as a single Brotli stream.
struct EmbeddedAsset {
  std::string_view path;  // "/index.html"; the key, always starting with "/"
  const unsigned char* data;
  std::size_t compressed_size;
  std::size_t size;  // bytes after decompression
};

// The page's files, generated at build time by tools/embed-assets from the built page.
std::span<const EmbeddedAsset> embedded_page_files();
// The 256 x 256 window and tray icon as PNG bytes, generated with the page files.
std::span<const unsigned char> window_icon_png();

// The entry whose path equals `path` exactly, or null.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path);

// The file's bytes. Fails when the stream is damaged or does not decode to exactly `size` bytes.
Result<std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace rovendal::window
