#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/win_path.h"

namespace rovendal::platform {

// Reparse tags as Windows defines them. Bit 29 marks a name surrogate (links and junctions).
inline constexpr std::uint32_t kReparseTagMountPoint = 0xA0000003;  // junction
inline constexpr std::uint32_t kReparseTagSymlink = 0xA000000C;
inline constexpr std::uint32_t kReparseTagCloudPlaceholder = 0x9000001A;  // not a name surrogate
inline constexpr bool is_name_surrogate(std::uint32_t tag) {
  return (tag & 0x20000000u) != 0;
}

// What an entry is. `device` is a character or block device, `other` a pipe or a socket: a Windows
// folder holds neither, but the emulated machine's host folders may.
enum class EntryType { file, directory, device, other };

struct Metadata {
  EntryType type = EntryType::other;
  std::uint64_t size = 0;
  bool is_reparse_point = false;
  std::uint32_t reparse_tag = 0;  // 0 unless is_reparse_point
  bool read_only = false;
  std::int64_t modified_unix_seconds = 0;
};

// The block that reads and writes bypassing the file cache go by (File::bypass_cache): a page, a
// multiple of every disk's sector.
inline constexpr std::size_t kUncachedBlock = 4096;

// An open file. Errors are I/O errors ("{description} (os error {code})").
class File {
 public:
  virtual ~File() = default;
  // Reads up to buffer.size() bytes from the current position and moves past them; 0 means end of
  // file.
  virtual Result<std::size_t> read(std::span<std::byte> buffer) = 0;
  // The size of the open file now (not of whatever its path names by now).
  virtual Result<std::uint64_t> size() = 0;
  // Moves the position the next read starts at to `offset` bytes from the start and answers it.
  // A position past the end is allowed; reading there answers 0.
  virtual Result<std::uint64_t> seek(std::uint64_t offset) = 0;
  virtual Result<void> write_all(std::string_view bytes) = 0;
  // Cuts the file to `size` bytes (or extends it with zeros); the position stays where it was.
  virtual Result<void> truncate(std::uint64_t size) = 0;
  // Flushes the file's data to the disk (fsync).
  virtual Result<void> sync() = 0;
  // Starts writing what was written so far to the disk without waiting for it: a hint that
  // leaves sync() less to wait for, never a flush itself. Failures are left to sync().
  virtual void start_flush() {}
  // Asks that this file's data bypass the system's file cache, for a large file read or written
  // once in whole blocks (a download on its way to being installed): its bytes are then neither
  // copied into the cache nor kept there, which spares the copies and the cache's upkeep. Reads
  // and writes of whole blocks of kUncachedBlock bytes, in memory aligned to it, at positions that
  // are multiples of it, go uncached; the first one that is not (a last, shorter block) ends the
  // bypass and it and all later ones go through the cache. A hint only: where the system cannot,
  // everything goes through the cache, and the file's bytes are the same either way.
  virtual void bypass_cache() {}
  virtual Result<void> close() = 0;
};

// Every mode but read_stream opens a regular file only, checked on the open handle: a folder fails
// with EISDIR, anything else (a pipe, a device) with EINVAL, and a pipe planted at the name never
// holds the open up (a write to a pipe nobody reads fails with ENXIO instead of waiting).
enum class OpenMode {
  read,                // existing file, reading; follows links
  read_no_follow,      // existing file, reading; refuses (ELOOP) a link at the end
  create_new,          // exclusive: fails with already_exists when any entry has the name
  create_or_truncate,  // writing; refuses (ELOOP) when the final component is a link
  append,              // writing at the end, created when missing; refuses a link at the end
  read_stream,         // anything readable, a pipe included, links followed: waits for a pipe's
                       // writer. Only for a pipe meant to be waited on.
};

// Every contact with files and folders. Paths are Windows paths; the Linux backend maps them
// under the emulated machine's root. Missing entries give ErrorKind::not_found.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual Result<Metadata> metadata(const WinPath& path, bool follow_links) = 0;
  // Entry names of a folder (without "." and ".."), in no particular order. Each is one name, to
  // be joined with WinPath::join_name: an entry whose name could not be one Windows name (a
  // separator inside, as a host file name may have) is no entry of the folder and is left out.
  virtual Result<std::vector<std::string>> list_directory(const WinPath& path) = 0;
  virtual Result<std::unique_ptr<File>> open(const WinPath& path, OpenMode mode) = 0;

  // Creates one folder; fails with already_exists when an entry has the name.
  virtual Result<void> create_directory(const WinPath& path) = 0;
  // Creates the folder and its missing ancestors; an existing folder is no error.
  virtual Result<void> create_directories(const WinPath& path) = 0;

  // Renames within a volume, replacing an existing file at `to` (atomic).
  virtual Result<void> rename(const WinPath& from, const WinPath& to) = 0;
  // Deletes a file entry; a link is removed itself and never followed. Read-only files go too.
  virtual Result<void> remove_file(const WinPath& path) = 0;
  // Deletes an empty folder (or a folder link/junction as such).
  virtual Result<void> remove_directory(const WinPath& path) = 0;
  // Deletes a folder with everything inside, by descriptor, never following a link inside.
  virtual Result<void> remove_tree(const WinPath& path) = 0;
  // Copies a whole file, replacing an existing file at `to`.
  virtual Result<void> copy_file(const WinPath& from, const WinPath& to) = 0;

  // The final, fully qualified form with links resolved, in the "\\?\C:\..." form Windows gives.
  virtual Result<WinPath> canonicalize(const WinPath& path) = 0;
  // Makes `link` a name-surrogate reparse point to `target` (a symbolic link, or a junction when
  // `directory` is true). Tests and tools use it to plant links.
  virtual Result<void> create_link(const WinPath& target, const WinPath& link, bool directory) = 0;
  virtual Result<void> set_read_only(const WinPath& path, bool read_only) = 0;
  // Flushes a folder's entries (after a rename into it).
  virtual Result<void> sync_directory(const WinPath& path) = 0;

  // Cross-process exclusion on a lock file. Opens the file at `path` for reading and writing,
  // creating it when missing and never through a link at the final component (ELOOP), and takes an
  // exclusive lock on it that other processes see (flock on Linux, LockFileEx on Windows) and that
  // lasts until the returned File is closed or destroyed (handles are not inherited by children).
  // The lock is on the file that is at `path` once it is taken: a file that was deleted or replaced
  // while it was being opened is let go and the path tried again, a bounded number of times.
  // Once locked the file is emptied. Answers nullptr, without waiting, when another open file holds
  // the lock, in this process or another (a second open of the same file in one process conflicts,
  // as flock does).
  virtual Result<std::unique_ptr<File>> try_lock_file(const WinPath& path) = 0;
  // Whether another open file holds the lock of try_lock_file on the regular file at `path` now.
  // Looks without changing anything: the file is opened for reading only, never through a link at
  // the final component and never waiting on a pipe. Anything but a regular file holds no lock.
  virtual Result<bool> is_file_locked(const WinPath& path) = 0;
};

}  // namespace rovendal::platform
