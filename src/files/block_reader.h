#pragma once

#include <cstddef>
#include <memory>

#include "base/byte_buffer.h"
#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// Reads an open file block by block on a thread of its own, a few blocks ahead of the caller, so
// that reading overlaps with whatever the caller does with each block (for a file read uncached,
// straight from the disk, nothing else would read ahead). Blocks come in file order, each
// `block_size` bytes but the last. A read failure is answered in place of the block it stopped at
// and by every later call. The file stays the caller's: it must outlive the reader.
class BlockReader {
 public:
  static Result<std::unique_ptr<BlockReader>> start(platform::File& source, std::size_t block_size);
  // Stops reading ahead and waits for the read under way.
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // Puts the next block into `block` (its former room is kept for a later block); answers false,
  // with `block` empty, at the end of the file.
  Result<bool> next(ByteBuffer& block);

 private:
  struct State;
  explicit BlockReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rovendal
