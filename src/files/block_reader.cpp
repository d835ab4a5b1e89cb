#include "files/block_reader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace rovendal {

namespace {

// Enough blocks read ahead to ride out a slow read, few enough to bound the memory held.
constexpr std::size_t kMaxAhead = 4;

}  // namespace

struct BlockReader::State {
  State(platform::File& source, std::size_t block_size) : file(source), block_size(block_size) {}

  platform::File& file;
  const std::size_t block_size;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<ByteBuffer> ready;   // blocks read, in file order
  std::vector<ByteBuffer> spare;  // rooms given back, to read into again
  bool ended = false;             // the end of the file was read, or a read failed
  std::optional<Error> failure;   // the read failure, answered after the blocks before it
  bool stopping = false;
  std::thread worker;

  // Reads block after block until the end, a failure, or the reader stops.
  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || ready.size() < kMaxAhead; });
      if (stopping)
        return;
      ByteBuffer block;
      if (!spare.empty()) {
        block = std::move(spare.back());
        spare.pop_back();
      }
      lock.unlock();
      block.reserve(block_size);
      Result<std::size_t> count = file.read(block.room().first(block_size));
      lock.lock();
      if (!count.ok()) {
        failure = std::move(count).error();
        ended = true;
      } else if (*count == 0) {
        ended = true;
      } else {
        block.set_size(*count);
        ready.push_back(std::move(block));
      }
      changed.notify_all();
      if (ended)
        return;
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    if (worker.joinable())
      worker.join();
  }
};

BlockReader::BlockReader(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<BlockReader>> BlockReader::start(platform::File& source,
                                                        std::size_t block_size) {
  auto state = std::make_unique<State>(source, block_size == 0 ? 1 : block_size);
  State* raw = state.get();
  try {
    raw->worker = std::thread([raw] { raw->run(); });
  } catch (const std::system_error& error) {
    return Error(std::string("Could not start a reader thread: ") + error.what());
  }
  return std::unique_ptr<BlockReader>(new BlockReader(std::move(state)));
}

BlockReader::~BlockReader() {
  state_->stop();
}

Result<bool> BlockReader::next(ByteBuffer& block) {
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  state.changed.wait(lock, [&state] { return !state.ready.empty() || state.ended; });
  if (block.capacity() > 0) {
    block.clear();
    if (state.spare.size() < kMaxAhead)
      state.spare.push_back(std::move(block));
  }
  if (state.ready.empty()) {
    block = ByteBuffer();
    if (state.failure)
      return *state.failure;
    return false;
  }
  block = std::move(state.ready.front());
  state.ready.pop_front();
  lock.unlock();
  state.changed.notify_all();
  return true;
}

}  // namespace rovendal
