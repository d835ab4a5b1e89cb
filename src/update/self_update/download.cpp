/*
 * Downloads the setup program an update index names and checks it as it arrives.
 * download_installer_update opens an exclusively created partial file and passes it to receive,
 * which fetches the URL through get_with_retry and feeds each chunk to a DownloadSink that counts,
 * hashes and writes it. Only a partial file that is synced, closed, of the declared size and of
 * the expected SHA-256 is renamed to the staged name.
 */
#include "update/self_update/download.h"

#include <limits>

#include "base/http_get.h"
#include "base/sha256.h"
#include "base/url.h"
#include "files/remove_path.h"
#include "releases/install_location_rules.h"

namespace rovendal::update {

namespace {

constexpr std::string_view kTooLarge = "Installer download is larger than its declared size";

// Streams the body into `target`, counting and hashing it.
class DownloadSink {
 public:
  DownloadSink(platform::File& target, std::uint64_t declared_size)
      : target_(target), declared_size_(declared_size) {}

  Result<void> take(std::string_view piece) {
    // The overflow test subtracts, so received_ plus the piece never wraps; the size test comes
    // before hashing and writing, so with 100 declared and 90 received, a 20-byte piece fails and
    // writes nothing.
    if (piece.size() > std::numeric_limits<std::uint64_t>::max() - received_)
      return Error("Installer download size overflow");
    received_ += piece.size();
    if (received_ > declared_size_)
      return Error(std::string(kTooLarge));
    digest_.update(piece);
    return target_.write_all(piece);
  }

  std::uint64_t received() const { return received_; }
  std::string hex_digest() { return digest_.hex_digest(); }

 private:
  platform::File& target_;
  std::uint64_t declared_size_;
  std::uint64_t received_ = 0;
  Sha256 digest_;
};

Result<void> receive(const HttpClient& client, const InstallerUpdateFile& file,
                     platform::File& target) {
  DownloadSink sink(target, file.size);
  // Refuses a response whose final URL, after redirects, differs from file.url in parsed form, or
  // whose Content-Length exceeds the index size; a missing Content-Length passes, and the sink
  // still enforces the limit.
  const HeadCheck check = [&file](const HttpHead& head) -> Result<void> {
    if (!same_address(head.final_url, file.url))
      return Error("Installer download redirected away from its trusted location");
    if (head.content_length && *head.content_length > file.size)
      return Error(std::string(kTooLarge));
    return success();
  };
  ROVENDAL_TRY(get_with_retry(
      client, file.url, std::numeric_limits<std::uint64_t>::max(),
      [&sink](ByteBuffer& chunk) { return sink.take(chunk.view()); }, check));
  ROVENDAL_TRY(target.sync());
  // A body shorter than declared shows up only here, because the sink refuses only overruns.
  if (sink.received() != file.size) {
    return Error("Installer download size mismatch: expected " + std::to_string(file.size) +
                 ", received " + std::to_string(sink.received()));
  }
  // Both sides are lowercased, so an index that gives its digest in upper-case hex still matches.
  if (ascii_lowercase(sink.hex_digest()) != ascii_lowercase(file.sha256))
    return Error("Installer download failed SHA-256 verification");
  return success();
}

}  // namespace

bool same_address(std::string_view a, std::string_view b) {
  auto first = Url::parse(a);
  auto second = Url::parse(b);
  // Two texts that fail to parse are never the same address, even when they are identical.
  return first.ok() && second.ok() && first->serialize() == second->serialize();
}

Result<platform::WinPath> download_installer_update(platform::Machine& machine,
                                                    const HttpClient& client,
                                                    const InstallerUpdateFile& file,
                                                    const platform::WinPath& folder) {
  platform::FileSystem& files = machine.files();
  const platform::WinPath staged = folder.join(file.filename);
  const platform::WinPath partial = folder.join(file.filename + ".partial");
  ROVENDAL_TRY(remove_path(files, partial));
  ROVENDAL_ASSIGN_OR_RETURN(auto target, files.open(partial, platform::OpenMode::create_new));
  // The result of receive is kept and the file closed before either is checked, so the handle is
  // released on every path; a receive error is reported ahead of a close error.
  Result<void> received = receive(client, file, *target);
  Result<void> closed = target->close();
  ROVENDAL_TRY(received);
  ROVENDAL_TRY(closed);
  ROVENDAL_TRY(remove_path(files, staged));
  ROVENDAL_TRY(files.rename(partial, staged));
  return staged;
}

}  // namespace rovendal::update
