#include "tracker/install/download_pipeline.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "base/crash_point.h"
#include "base/http_get.h"
#include "base/sha256.h"
#include "files/batch_writer.h"
#include "files/file_digest.h"
#include "files/installer_location.h"
#include "files/remove_path.h"
#include "files/reparse_guard.h"
#include "files/side_file.h"
#include "files/verify_download.h"
#include "releases/release_addresses.h"

namespace rovendal::tracker {

namespace {

Error larger_than_declared(const ManifestFile& file) {
  return Error("Downloaded file is larger than declared size for " + file.filename);
}

// The staged file, hash and count of one download while its body arrives. The body is counted
// and cut off here, as it arrives; a writer of its own hashes and writes it in larger batches,
// which overlaps with the transfer. A chunk that starts a batch is taken over as it is, without
// a copy; only small chunks are gathered into a batch. A large file, read once more to be
// installed and then deleted, bypasses the file cache: it goes to the disk in whole batches of
// whole pages (so every chunk is gathered into one), and no copy of it is kept in memory.
class StagedDownload {
 public:
  StagedDownload(platform::FileSystem& files, const platform::WinPath& path,
                 const ManifestFile& file, const ProgressReporter* progress,
                 DownloadPosition position)
      : files_(files), path_(path), file_(file), progress_(progress), position_(position) {}

  // Called once per attempt, once the head is accepted: starts the file afresh.
  Result<void> begin(const HttpHead& head) {
    if (head.content_length && *head.content_length > file_.size)
      return larger_than_declared(file_);
    writer_.reset();
    out_.reset();
    pending_.clear();
    pending_.reserve(batch_room());
    ROVENDAL_TRY(open());
    received_ = 0;
    return success();
  }

  Result<void> receive(ByteBuffer& chunk) {
    if (!out_)
      return Error("Download body arrived before its head");
    if (received_ > std::numeric_limits<std::uint64_t>::max() - chunk.size())
      return Error("Downloaded file size overflow");
    received_ += chunk.size();
    if (received_ > file_.size)
      return larger_than_declared(file_);
    ROVENDAL_TRY(write(chunk));
    if (progress_ == nullptr || !*progress_)
      return success();
    return (*progress_)(
        InstallProgress{file_.filename, position_.index + 1, position_.count, received_, file_.size,
                        overall_percent(position_.done_bytes, received_, position_.total_bytes)});
  }

  // Verifies the download and hands the written file over to be flushed with the others.
  Result<void> finish(PendingSyncs& syncs) {
    if (!out_) {
      ROVENDAL_TRY(open());
    }
    ROVENDAL_TRY(flush());
    auto written = writer_->finish();
    writer_.reset();
    ROVENDAL_TRY(written);
    ROVENDAL_TRY(verify_download(file_.filename, file_.size, file_.checksum, received_,
                                 digest_.hex_digest()));
    return syncs.add(std::move(out_));
  }

 private:
  // Chunks arrive a few kilobytes at a time; they reach the writer in larger batches.
  static constexpr std::size_t kWriteBatch = 1 << 20;
  // A chunk at least this large is written as a batch of its own.
  static constexpr std::size_t kTakenWhole = kWriteBatch / 4;
  static_assert(kWriteBatch % platform::kUncachedBlock == 0 &&
                ByteBuffer::kPage % platform::kUncachedBlock == 0);

  // The staged file is large enough for its checked copy to read it uncached (file_digest.h).
  bool bypasses_cache() const { return file_.size >= kUncachedCopyFrom; }

  // A batch's room: a whole batch, or the declared size when smaller (no more is ever accepted),
  // so a small file does not take and give back a batch's worth of memory.
  std::size_t batch_room() const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(kWriteBatch, file_.size));
  }

  // The file, emptied, and its writer, which hashes each batch right before writing it.
  Result<void> open() {
    ROVENDAL_ASSIGN_OR_RETURN(out_, files_.open(path_, platform::OpenMode::create_or_truncate));
    if (bypasses_cache())
      out_->bypass_cache();
    digest_ = Sha256();
    ROVENDAL_ASSIGN_OR_RETURN(writer_, BatchWriter::start(*out_, [this](std::string_view batch) {
                                digest_.update(batch);
                              }));
    return success();
  }

  // A chunk of a quarter batch or more goes to the writer as it is (swapped in, not copied);
  // smaller ones fill the batch up to its room, which is handed on when full, so no batch grows.
  Result<void> write(ByteBuffer& chunk) {
    if (!bypasses_cache() && pending_.empty() && chunk.size() >= kTakenWhole) {
      pending_.swap(chunk);
      return flush();
    }
    std::string_view piece = chunk.view();
    while (!piece.empty()) {
      const std::size_t take = std::min(piece.size(), kWriteBatch - pending_.size());
      pending_.append(piece.substr(0, take));
      piece.remove_prefix(take);
      if (pending_.size() == kWriteBatch) {
        ROVENDAL_TRY(flush());
      }
    }
    return success();
  }

  Result<void> flush() {
    if (pending_.empty())
      return success();
    ROVENDAL_TRY(writer_->write(pending_));
    pending_.reserve(batch_room());
    return success();
  }

  platform::FileSystem& files_;
  const platform::WinPath& path_;
  const ManifestFile& file_;
  const ProgressReporter* progress_;
  DownloadPosition position_;
  std::unique_ptr<platform::File> out_;
  Sha256 digest_;  // updated on the writer's thread until the writer has finished
  // Declared after the file and the digest, so that it goes first and is done with them.
  std::unique_ptr<BatchWriter> writer_;
  std::uint64_t received_ = 0;
  ByteBuffer pending_;
};

}  // namespace

nlohmann::ordered_json to_json(const InstallProgress& progress) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["file"] = progress.file;
  json["file_index"] = progress.file_index;
  json["file_count"] = progress.file_count;
  json["downloaded"] = progress.downloaded;
  json["total"] = progress.total;
  json["overall_percent"] = progress.overall_percent;
  return json;
}

double overall_percent(std::uint64_t done_bytes, std::uint64_t received,
                       std::uint64_t total_bytes) {
  if (total_bytes == 0)
    return 0.0;
  const double percent =
      static_cast<double>(done_bytes + received) / static_cast<double>(total_bytes) * 100.0;
  return std::min(percent, 99.0);
}

std::string staged_file_name(std::size_t index, std::string_view file_name) {
  std::string name = fmt::format("{:03}-{}", index, file_name);
  // A name at the length limit has no room for the position in front: the file is staged under
  // its position alone (the change record keeps where it goes).
  if (name.size() > kMaxFileNameBytes)
    return fmt::format("{:03}", index);
  return name;
}

Result<platform::WinPath> prepare_download_batch(platform::Machine& machine) {
  platform::FileSystem& files = machine.files();
  ROVENDAL_ASSIGN_OR_RETURN(const platform::WinPath state_dir, installer_state_dir(machine));
  const platform::WinPath downloads = state_dir.join("downloads");
  ROVENDAL_TRY(ensure_no_reparse_points(files, downloads));
  ROVENDAL_TRY(files.create_directories(downloads));
  ROVENDAL_TRY(ensure_no_reparse_points(files, downloads));
  const platform::WinPath batch =
      downloads.join("batch-" + std::to_string(machine.processes().current_process_id()));
  ROVENDAL_TRY(remove_path(files, batch));
  ROVENDAL_TRY(files.create_directory(batch));
  return batch;
}

Result<void> download_release_file(const HttpClient& client, const NetworkConfig& config,
                                   platform::FileSystem& files, const ManifestResponse& manifest,
                                   const ManifestFile& file, const platform::WinPath& staged_path,
                                   const ProgressReporter* progress, DownloadPosition position,
                                   PendingSyncs& syncs) {
  ROVENDAL_ASSIGN_OR_RETURN(const Url url,
                            file_download_url(config.file_store_url, manifest, file));
  StagedDownload download(files, staged_path, file, progress, position);
  ROVENDAL_TRY(get_with_retry(
      client, url.serialize(), std::numeric_limits<std::uint64_t>::max(),
      [&download](ByteBuffer& chunk) { return download.receive(chunk); },
      [&download](const HttpHead& head) { return download.begin(head); }));
  ROVENDAL_TRY(download.finish(syncs));
  crash_point("download.after_file");
  return success();
}

}  // namespace rovendal::tracker
