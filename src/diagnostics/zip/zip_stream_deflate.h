#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/result.h"

namespace rovendal::diagnostics {

// Where a deflate stream's output goes, one piece at a time.
using DeflateOutput = std::function<Result<void>(std::string_view)>;

// A raw deflate stream (RFC 1951, level 6 of 0 to 9) made from data that arrives in pieces, for
// entries too large to hold whole. Its output goes to the caller as it is made, through a buffer of
// its own.
class StreamDeflater {
 public:
  // A deflater, or nothing when there is no memory for one.
  static std::unique_ptr<StreamDeflater> create();
  ~StreamDeflater();
  StreamDeflater(const StreamDeflater&) = delete;
  StreamDeflater& operator=(const StreamDeflater&) = delete;

  // Compresses `data`. With `end_block`, the current block is ended afterwards, so that all the
  // data taken so far is in the output but for at most 7 bits (bytes_held()).
  Result<void> add(std::string_view data, bool end_block, const DeflateOutput& output);
  // Ends the stream.
  Result<void> finish(const DeflateOutput& output);

  std::uint64_t bytes_in() const { return bytes_in_; }
  std::uint64_t bytes_out() const { return bytes_out_; }
  // Output made but not handed on yet, in whole bytes (a part of a byte counts as one).
  std::uint64_t bytes_held() const;

 private:
  struct State;
  explicit StreamDeflater(std::unique_ptr<State> state);
  Result<void> run(int flush, const DeflateOutput& output);

  std::unique_ptr<State> state_;
  std::uint64_t bytes_in_ = 0;
  std::uint64_t bytes_out_ = 0;
};

// Inflates the raw deflate stream `stream`, handing the data to `output` a piece at a time. Errors:
// "could not inflate the entry" for a stream that is not whole and valid, or the output's own.
Result<void> inflate_raw(std::string_view stream, const DeflateOutput& output);

// The most that deflating `remaining` more bytes can add to a stream beyond those bytes themselves,
// when a block is ended at least every `block_bytes` of them: the stream ends blocks of its own at
// 16,383 symbols (so input bytes) at the latest, and a block that would not shrink is stored, with
// 5 bytes of framing beside its data (zlib's own bound for these settings counts the same way).
std::uint64_t deflate_growth_bound(std::uint64_t remaining, std::uint64_t block_bytes);

}  // namespace rovendal::diagnostics
