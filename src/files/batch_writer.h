#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "base/byte_buffer.h"
#include "base/result.h"
#include "platform/file_system.h"

namespace rovendal {

// Writes batches of bytes to an open file on a thread of its own, so that the writing overlaps
// with whatever produces the bytes; the thread starts with the second batch, so the one batch of a
// small file is written on the caller's thread. Batches are written in the order given; a write
// failure stops the writing and is answered by every later call. The file stays the caller's: it
// must outlive the writer and is neither synced nor closed here.
class BatchWriter {
 public:
  // Sees each batch on the thread that writes it, right before it is written (for example, to hash
  // the very bytes written); may be empty.
  using Inspect = std::function<void(std::string_view batch)>;

  static Result<std::unique_ptr<BatchWriter>> start(platform::File& target, Inspect inspect);
  // Waits for the batches queued.
  ~BatchWriter();
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Queues the bytes of `batch`, waiting while a few batches are queued already, and leaves
  // `batch` empty (with the room of a batch written earlier, when there is one, to be filled
  // again). After a write failure, answers it and leaves `batch` as it is.
  Result<void> write(ByteBuffer& batch);

  // Waits until every batch is written and inspected; the write failure, if any.
  Result<void> finish();

 private:
  struct State;
  explicit BatchWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rovendal
