#include "diagnostics/zip/zip_deflate.h"

#include <libdeflate.h>

#include <new>
#include <utility>

namespace rovendal::diagnostics {

namespace {

constexpr int kCompressionLevel = 6;

}  // namespace

RawDeflater::RawDeflater(RawDeflater&& other) noexcept
    : compressor_(std::exchange(other.compressor_, nullptr)) {}

RawDeflater& RawDeflater::operator=(RawDeflater&& other) noexcept {
  if (this != &other) {
    if (compressor_ != nullptr)
      libdeflate_free_compressor(compressor_);
    compressor_ = std::exchange(other.compressor_, nullptr);
  }
  return *this;
}

RawDeflater::~RawDeflater() {
  if (compressor_ != nullptr)
    libdeflate_free_compressor(compressor_);
}

std::optional<DeflatedBytes> RawDeflater::deflate_if_shorter(std::string_view data) {
  if (data.size() < 2)
    return std::nullopt;  // nothing is shorter than one byte
  if (compressor_ == nullptr)
    compressor_ = libdeflate_alloc_compressor(kCompressionLevel);
  if (compressor_ == nullptr)
    return std::nullopt;
  // Room for one byte less than the data: the compressor gives up (answers 0) as soon as the
  // stream would not be strictly shorter. The buffer is left uninitialised, so only the pages the
  // stream really uses take memory.
  const std::size_t room = data.size() - 1;
  std::unique_ptr<char[]> out(new (std::nothrow) char[room]);
  if (!out)
    return std::nullopt;
  const std::size_t size =
      libdeflate_deflate_compress(compressor_, data.data(), data.size(), out.get(), room);
  if (size == 0)
    return std::nullopt;
  return DeflatedBytes{std::move(out), size};
}

std::uint32_t zip_crc32(std::string_view data, std::uint32_t before) {
  return libdeflate_crc32(before, data.data(), data.size());
}

}  // namespace rovendal::diagnostics
