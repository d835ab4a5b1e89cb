#include "files/batch_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace rovendal {

namespace {

// Enough batches queued to ride out a slow write, few enough to bound the memory held.
constexpr std::size_t kMaxQueued = 8;

}  // namespace

struct BatchWriter::State {
  State(platform::File& target, Inspect inspect) : file(target), inspect(std::move(inspect)) {}

  platform::File& file;
  Inspect inspect;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<ByteBuffer> queued;
  std::vector<ByteBuffer> spare;  // written batches, emptied, kept for their room
  bool closing = false;
  std::optional<Error> failure;  // the first write failure
  std::thread worker;
  // The first batch, held until a second one comes: a file of one batch is written on the
  // caller's thread when the writer finishes, without a thread of its own.
  ByteBuffer first;

  // Inspects and writes one batch; the write's failure, if any.
  std::optional<Error> inspect_and_write(const ByteBuffer& batch) {
    if (inspect)
      inspect(batch.view());
    auto written = file.write_all(batch.view());
    if (!written.ok())
      return std::move(written).error();
    return std::nullopt;
  }

  // Inspects and writes the held first batch on the caller's thread.
  void write_first() {
    if (first.empty())
      return;
    if (!failure)
      failure = inspect_and_write(first);
    first.clear();
  }

  // Starts the worker with the held first batch queued.
  Result<void> start_worker() {
    queued.push_back(std::move(first));
    try {
      worker = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
      first = std::move(queued.front());
      queued.clear();
      return Error(std::string("Could not start a writer thread: ") + error.what());
    }
    return success();
  }

  // The worker: inspects and writes each batch in turn until told to close.
  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return closing || !queued.empty(); });
      if (queued.empty())
        return;
      ByteBuffer batch = std::move(queued.front());
      queued.pop_front();
      const bool failed = failure.has_value();
      lock.unlock();
      changed.notify_all();
      std::optional<Error> error;
      if (!failed)
        error = inspect_and_write(batch);
      batch.clear();
      lock.lock();
      if (spare.size() < kMaxQueued)
        spare.push_back(std::move(batch));
      if (error && !failure)
        failure = std::move(error);
      changed.notify_all();
    }
  }

  // Lets the worker write every queued batch, then ends it; without a worker, writes the held
  // first batch.
  void stop() {
    if (!worker.joinable()) {
      write_first();
      return;
    }
    {
      std::lock_guard lock(mutex);
      closing = true;
    }
    changed.notify_all();
    if (worker.joinable())
      worker.join();
  }
};

BatchWriter::BatchWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<BatchWriter>> BatchWriter::start(platform::File& target, Inspect inspect) {
  auto state = std::make_unique<State>(target, std::move(inspect));
  return std::unique_ptr<BatchWriter>(new BatchWriter(std::move(state)));
}

BatchWriter::~BatchWriter() {
  state_->stop();
}

Result<void> BatchWriter::write(ByteBuffer& batch) {
  State& state = *state_;
  if (!state.worker.joinable()) {
    if (state.first.empty()) {
      state.first.swap(batch);
      batch.clear();
      return success();
    }
    ROVENDAL_TRY(state.start_worker());
  }
  {
    std::unique_lock lock(state.mutex);
    state.changed.wait(
        lock, [&state] { return state.failure.has_value() || state.queued.size() < kMaxQueued; });
    if (state.failure)
      return *state.failure;
    state.queued.push_back(std::move(batch));
    if (!state.spare.empty()) {
      batch = std::move(state.spare.back());
      state.spare.pop_back();
    }
  }
  state.changed.notify_all();
  return success();
}

Result<void> BatchWriter::finish() {
  state_->stop();
  if (state_->failure)
    return *state_->failure;
  return success();
}

}  // namespace rovendal
