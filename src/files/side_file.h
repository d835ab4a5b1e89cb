#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "files/file_replacement.h"
#include "files/pending_syncs.h"
#include "platform/file_system.h"

namespace rovendal {

// The longest file name the file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// Where a transaction stages the new content of the entry at `index`: "{name}{stage infix}{pid}-
// {index}" beside the destination, or, when that would be longer than a file name may be, the
// short "{stage infix}{pid}-{index}" (the transaction's records keep the destination).
platform::WinPath stage_file_path(const platform::WinPath& folder,
                                  const platform::WinPath& destination, std::uint32_t process_id,
                                  std::size_t index);

// Where a transaction keeps the old file of the entry at `index`: "{name}{backup infix}{pid}-
// {index}" beside the destination, or, when that would be too long, the destination's own name in
// a side folder "{backup infix}{pid}-{index}" beside it, so that whoever repairs a cut-off
// transaction still knows which file the backup belongs to.
platform::WinPath backup_file_path(const platform::WinPath& folder,
                                   const platform::WinPath& destination, std::uint32_t process_id,
                                   std::size_t index);

// The side folder that holds `backup`, when it is kept in one (see backup_file_path).
std::optional<platform::WinPath> backup_side_folder(const platform::WinPath& backup);

// Deletes a backup and the side folder that holds it, if any; failures are ignored.
void discard_backup(platform::FileSystem& files, const platform::WinPath& backup);

// Writes `content` to `path` as a new file of this call: the file is created exclusively, and when
// an entry is already at that name, that entry is deleted (a link goes itself) and the file created
// exclusively again, so nothing is ever written through a planted link. Its data is flushed to the
// disk before this returns. On failure the path may hold a partial file. A transaction writes its
// stage files and its backup copies this way.
Result<void> write_side_file(platform::FileSystem& files, const platform::WinPath& path,
                             const FileContent& content);
// The same, except that the written file is handed to `syncs` rather than flushed here.
Result<void> write_side_file(platform::FileSystem& files, const platform::WinPath& path,
                             const FileContent& content, PendingSyncs& syncs);

}  // namespace rovendal
