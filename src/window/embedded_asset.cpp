#include "window/embedded_asset.h"

#include <brotli/decode.h>

#include <string>

namespace rovendal::window {

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path) {
  for (const EmbeddedAsset& asset : assets) {
    if (asset.path == path)
      return &asset;
  }
  return nullptr;
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
  // One byte more than expected, so a stream that decodes to more than `size` is caught as such
  // instead of as a too-small buffer.
  std::string bytes(asset.size + 1, '\0');
  std::size_t decoded = bytes.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(
      asset.compressed_size, asset.data, &decoded, reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    return Error("the embedded file " + std::string(asset.path) + " is damaged",
                 ErrorKind::invalid_data);
  }
  if (decoded != asset.size) {
    return Error("the embedded file " + std::string(asset.path) + " has " +
                     std::to_string(decoded) + " bytes instead of " + std::to_string(asset.size),
                 ErrorKind::invalid_data);
  }
  bytes.resize(decoded);
  return bytes;
}

}  // namespace rovendal::window
