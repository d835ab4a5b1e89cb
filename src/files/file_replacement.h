#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "base/result.h"
#include "platform/win_path.h"

namespace rovendal {

// What a destination of a file transaction ends up with.
struct FileContent {
  struct Bytes {
    std::string data;
  };
  // What a copy must hold, checked on the very bytes written while they are copied.
  struct Expected {
    std::uint64_t size = 0;
    std::string sha256;         // 64 lower-case hexadecimal characters
    std::string mismatch_text;  // the error when the bytes have another digest
  };
  struct Copy {
    platform::WinPath source;          // an existing file whose content becomes the new content
    std::optional<Expected> expected;  // nothing: copied unchecked
  };
  struct Remove {};

  std::variant<Bytes, Copy, Remove> value;

  static FileContent bytes(std::string data) { return {Bytes{std::move(data)}}; }
  static FileContent copy(platform::WinPath source) {
    return {Copy{std::move(source), std::nullopt}};
  }
  // A copy whose bytes are checked against `expected` as they are written: the source must be
  // exactly `expected.size` bytes long (the errors of sha256_file_exact_size) and have its digest,
  // or the copy fails with `expected.mismatch_text`.
  static FileContent checked_copy(platform::WinPath source, Expected expected) {
    return {Copy{std::move(source), std::move(expected)}};
  }
  static FileContent remove() { return {Remove{}}; }
  bool is_remove() const { return std::holds_alternative<Remove>(value); }
};

// One entry of a file transaction: a destination and what it gets.
struct FileReplacement {
  platform::WinPath destination;
  FileContent content;
};

// Decides whether the transaction may work in a folder (for example, refuses folders reached
// through links). Its error is returned by the transaction unchanged.
using ParentCheck = std::function<Result<void>(const platform::WinPath& folder)>;

// An entry prepared for the swap; `stage_file` is absent for removals and skipped entries.
struct StagedFile {
  platform::WinPath destination;
  std::optional<platform::WinPath> stage_file;
  std::size_t index = 0;
};

// An entry whose swap finished; `backup_file` holds the old file, absent when there was none.
struct CommittedFile {
  platform::WinPath destination;
  std::optional<platform::WinPath> backup_file;
};

// Name infixes of the files a transaction keeps beside a destination: "{name}{infix}{pid}-{index}".
inline constexpr std::string_view kStageInfix = ".rovendal-stage-";
inline constexpr std::string_view kBackupInfix = ".rovendal-backup-";

}  // namespace rovendal
