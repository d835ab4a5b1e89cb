// The files read a piece at a time: a log's tail and a whole plain file up to a limit. Joined, the
// pieces are what a whole read gives; none is longer than a piece, so a long file is never held
// whole.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_tail.h"
#include "files/hooked_file_system.h"
#include "files/plain_file_read.h"
#include "support/pipe_bound.h"
#include "support/temp_machine.h"

namespace rovendal {
namespace {

using platform::OpenMode;
using platform::WinPath;

constexpr const char* kFile = "C:\\Logs\\file.log";
constexpr std::uint64_t kPiece = kFilePieceBytes;
constexpr std::uint64_t kStartBytes = 4;

// Bytes that differ from their neighbours, so that a piece taken from the wrong place shows.
std::string varied_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>('!' + (i * 7 + i / 251) % 90);
  return bytes;
}

struct Pieces {
  std::string joined;
  std::size_t longest = 0;
  std::optional<Error> error;
};

template <typename Reader>
Pieces read_pieces(Reader& reader) {
  Pieces pieces;
  while (true) {
    std::string piece;
    Result<bool> more = reader.next(piece);
    if (!more.ok()) {
      pieces.error = std::move(more).error();
      return pieces;
    }
    if (!*more) {
      EXPECT_EQ(piece, "") << "the end appends nothing";
      return pieces;
    }
    pieces.longest = std::max(pieces.longest, piece.size());
    pieces.joined += piece;
  }
}

Error too_large() {
  return Error("too large for the test");
}

TEST(StreamedReads, PiecesJoinedAreTheWholeReadAndNoneIsLongerThanAPiece) {
  test_support::TempMachine temp;
  const std::string data = varied_bytes(3 * kPiece + 123);
  struct Case {
    const char* what;
    std::string content;  // the file when it is opened
    std::string grown;    // appended before the first read from it
    std::uint64_t limit;
    std::string tail;  // what the tail reader gives
    std::uint64_t tail_offset;
    std::optional<std::string> whole;  // what the plain file reader gives; none: too large
  };
  const std::vector<Case> cases = {
      {"empty", "", "", 10, "", 0, ""},
      {"shorter than a piece", data.substr(0, 100), "", 1000, data.substr(0, 100), 0,
       data.substr(0, 100)},
      {"exactly a piece", data.substr(0, kPiece), "", kPiece, data.substr(0, kPiece), 0,
       data.substr(0, kPiece)},
      {"several pieces", data, "", data.size(), data, 0, data},
      {"longer than the limit", data, "", kPiece + 5, data.substr(data.size() - kPiece - 5),
       data.size() - kPiece - 5, std::nullopt},
      {"grows between the open and the read", data.substr(0, kPiece + 1),
       data.substr(kPiece + 1, 10), kPiece + 5, data.substr(0, kPiece + 5), 0,
       data.substr(0, kPiece + 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    temp.write(kFile, c.content);
    testing::HookedFileSystem files(temp.files());
    files.on_read = [&](const WinPath&, int reads_before, std::size_t) {
      if (reads_before == 0 && !c.grown.empty())
        std::ofstream(temp.host(kFile), std::ios::app | std::ios::binary) << c.grown;
    };

    Result<FileTailReader> tail =
        FileTailReader::open(files, WinPath(kFile), c.limit, OpenMode::read, kStartBytes);
    ASSERT_TRUE(tail.ok()) << tail.error().full_text();
    EXPECT_EQ(tail->offset(), c.tail_offset);
    EXPECT_EQ(tail->start(), c.content.substr(0, kStartBytes));
    const Pieces tail_pieces = read_pieces(*tail);
    ASSERT_FALSE(tail_pieces.error) << tail_pieces.error->full_text();
    EXPECT_TRUE(tail_pieces.joined == c.tail) << tail_pieces.joined.size() << " bytes";
    EXPECT_LE(tail_pieces.longest, kPiece);

    temp.write(kFile, c.content);
    Result<FilePieces> whole = open_plain_file_pieces(files, WinPath(kFile), c.limit, too_large);
    if (!c.whole) {
      ASSERT_FALSE(whole.ok());
      EXPECT_EQ(whole.error().full_text(), "too large for the test");
      continue;
    }
    ASSERT_TRUE(whole.ok()) << whole.error().full_text();
    const Pieces whole_pieces = read_pieces(*whole);
    ASSERT_FALSE(whole_pieces.error) << whole_pieces.error->full_text();
    EXPECT_TRUE(whole_pieces.joined == *c.whole) << whole_pieces.joined.size() << " bytes";
    EXPECT_LE(whole_pieces.longest, kPiece);
  }
}

// Neither reader waits on a pipe planted at the name, and a link there is refused where the
// reader must not follow one; the open's failure names the path, the system's error its cause.
TEST(StreamedReads, APipeOrALinkAtTheNameFailsTheOpenAtOnce) {
  test_support::TempMachine temp;
  temp.write("C:\\Logs\\real.log", "secret\n");
  temp.link("C:\\Logs\\real.log", "C:\\Logs\\link.log", false);
  ASSERT_EQ(mkfifo(temp.host("C:\\Logs\\pipe.log").c_str(), 0600), 0);
  enum class Reader { tail, tail_no_follow, plain };
  const auto name = [](Reader reader) {
    switch (reader) {
      case Reader::tail:
        return "tail";
      case Reader::tail_no_follow:
        return "tail without following a link";
      case Reader::plain:
        return "plain file";
    }
    return "";
  };
  struct Case {
    const char* path;
    Reader reader;
    int os_code;  // of the open's failure; 0: read
  };
  const Case cases[] = {
      {"C:\\Logs\\pipe.log", Reader::tail, EINVAL},
      {"C:\\Logs\\pipe.log", Reader::tail_no_follow, EINVAL},
      {"C:\\Logs\\pipe.log", Reader::plain, EINVAL},
      {"C:\\Logs\\link.log", Reader::tail, 0},  // a tail may follow a link: Steam's files do
      {"C:\\Logs\\link.log", Reader::tail_no_follow, ELOOP},
      {"C:\\Logs\\link.log", Reader::plain, ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + ", read as a " + name(c.reader));
    const std::function<Result<std::string>()> read = [&]() -> Result<std::string> {
      std::string bytes;
      if (c.reader == Reader::plain) {
        ROVENDAL_ASSIGN_OR_RETURN(
            FilePieces whole,
            open_plain_file_pieces(temp.files(), WinPath(c.path), 100, too_large));
        ROVENDAL_TRY(read_remaining(whole, bytes));
        return bytes;
      }
      const OpenMode mode = c.reader == Reader::tail ? OpenMode::read : OpenMode::read_no_follow;
      ROVENDAL_ASSIGN_OR_RETURN(FileTailReader tail,
                                FileTailReader::open(temp.files(), WinPath(c.path), 100, mode));
      ROVENDAL_TRY(read_remaining(tail, bytes));
      return bytes;
    };
    const Result<std::string> bytes = test_support::call_bounded_by_pipe(
        temp.host("C:\\Logs\\pipe.log"), read, std::chrono::milliseconds(2000));
    if (c.os_code == 0) {
      ASSERT_TRUE(bytes.ok()) << bytes.error().full_text();
      EXPECT_EQ(*bytes, "secret\n");
      continue;
    }
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().text(), std::string("open ") + c.path);
    EXPECT_EQ(bytes.error().any_os_code(), c.os_code) << bytes.error().full_text();
  }
}

}  // namespace
}  // namespace rovendal
