/*
 * Compresses data piece by piece into a raw deflate stream with zlib, and inflates such a stream
 * back, passing each produced chunk to a DeflateOutput callback. StreamDeflater keeps one z_stream
 * and a 64 KiB output buffer on the heap; add feeds input and finish ends the stream, while
 * bytes_in_ and bytes_out_ count input taken and output passed on.
 */
#include "diagnostics/zip/zip_stream_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace rovendal::diagnostics {

namespace {

constexpr int kCompressionLevel = 6;
constexpr int kRawWindowBits = -15;  // a 32 KiB window and no zlib wrapper
constexpr int kMemoryLevel = 8;
constexpr std::size_t kOutputBuffer = 64 * 1024;
// The most input one call of zlib takes (its counts are 32 bits).
constexpr std::size_t kMostPerCall = std::numeric_limits<uInt>::max();

Error compression_error(int code) {
  return Error("could not compress the entry (zlib error " + std::to_string(code) + ")");
}

}  // namespace

struct StreamDeflater::State {
  z_stream stream{};
  unsigned char buffer[kOutputBuffer];
};

std::unique_ptr<StreamDeflater> StreamDeflater::create() {
  std::unique_ptr<State> state(new (std::nothrow) State);
  if (!state)
    return nullptr;
  if (deflateInit2(&state->stream, kCompressionLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return nullptr;
  return std::unique_ptr<StreamDeflater>(new (std::nothrow) StreamDeflater(std::move(state)));
}

StreamDeflater::StreamDeflater(std::unique_ptr<State> state) : state_(std::move(state)) {}

StreamDeflater::~StreamDeflater() {
  deflateEnd(&state_->stream);
}

Result<void> StreamDeflater::run(int flush, const DeflateOutput& output) {
  z_stream& stream = state_->stream;
  while (true) {
    stream.next_out = state_->buffer;
    stream.avail_out = kOutputBuffer;
    const int code = deflate(&stream, flush);
    // Z_BUF_ERROR only means no progress was possible, as when no input is left and nothing is
    // pending, so it is not a failure.
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
      return compression_error(code);
    const std::size_t made = kOutputBuffer - stream.avail_out;
    if (made > 0) {
      ROVENDAL_TRY(output({reinterpret_cast<const char*>(state_->buffer), made}));
      bytes_out_ += made;
    }
    // A full buffer may leave more to come; otherwise the input is taken and, when asked, the
    // block or the stream is ended.
    if (stream.avail_out != 0 || code == Z_STREAM_END)
      return success();
  }
}

Result<void> StreamDeflater::add(std::string_view data, bool end_block,
                                 const DeflateOutput& output) {
  z_stream& stream = state_->stream;
  while (!data.empty()) {
    // zlib's avail_in is 32 bits, so larger data goes in slices; run takes a whole slice because
    // it loops until the output buffer is left not full.
    const std::size_t take = std::min(data.size(), kMostPerCall);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(take);
    ROVENDAL_TRY(run(Z_NO_FLUSH, output));
    bytes_in_ += take;
    data.remove_prefix(take);
  }
  stream.next_in = nullptr;
  stream.avail_in = 0;
  // Z_BLOCK makes zlib complete the current deflate block and pass it out, except for up to seven
  // bits that deflatePending still counts.
  if (end_block)
    ROVENDAL_TRY(run(Z_BLOCK, output));
  return success();
}

Result<void> StreamDeflater::finish(const DeflateOutput& output) {
  return run(Z_FINISH, output);
}

std::uint64_t StreamDeflater::bytes_held() const {
  unsigned bytes = 0;
  int bits = 0;
  deflatePending(&state_->stream, &bytes, &bits);
  // Pending bits fill part of one more byte, so they count as a whole byte: 3 bytes and 5 bits
  // give 4.
  return bytes + (bits > 0 ? 1 : 0);
}

Result<void> inflate_raw(std::string_view stream, const DeflateOutput& output) {
  z_stream inflater{};
  if (inflateInit2(&inflater, kRawWindowBits) != Z_OK)
    return Error("could not inflate the entry");
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kOutputBuffer]);
  Result<void> result = success();
  int code = buffer ? Z_OK : Z_MEM_ERROR;
  while (code == Z_OK) {
    const std::size_t take = std::min(stream.size(), kMostPerCall);
    inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    inflater.avail_in = static_cast<uInt>(take);
    inflater.next_out = buffer.get();
    inflater.avail_out = kOutputBuffer;
    code = inflate(&inflater, Z_NO_FLUSH);
    // inflate may stop with input left over; only the part it took is cut from the stream, and the
    // rest is offered again on the next pass.
    stream.remove_prefix(take - inflater.avail_in);
    const std::size_t made = kOutputBuffer - inflater.avail_out;
    if (made > 0 && (code == Z_OK || code == Z_STREAM_END)) {
      result = output({reinterpret_cast<const char*>(buffer.get()), made});
      if (!result.ok())
        break;
    }
  }
  inflateEnd(&inflater);
  if (!result.ok())
    return result;
  if (code != Z_STREAM_END)
    return Error("could not inflate the entry");
  return success();
}

std::uint64_t deflate_growth_bound(std::uint64_t remaining, std::uint64_t block_bytes) {
  // One block per 16,383 bytes, one per block_bytes and two more, at 5 bytes each, plus 16:
  // remaining 100,000 and block_bytes 65,536 give 6 + 1 + 2 = 9 blocks, so 61.
  const std::uint64_t blocks = remaining / 16'383 + remaining / block_bytes + 2;
  return 5 * blocks + 16;
}

}  // namespace rovendal::diagnostics
