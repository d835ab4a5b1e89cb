#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rovendal::diagnostics {

enum class LogEncoding { utf8, utf16_little_endian, utf16_big_endian };

// How a log's bytes are encoded: UTF-16 when the file starts with a UTF-16 byte-order mark
// (`file_start` holds its first bytes) or, without one, when `bytes`, read from byte `offset` of
// the file on, show the NUL pattern of UTF-16 text (a NUL in one half of at least half the code
// units, next to none in the other); UTF-8 otherwise.
LogEncoding detect_log_encoding(std::string_view file_start, std::string_view bytes,
                                std::uint64_t offset);

// A log's bytes, read from byte `offset` of the file on, as UTF-8 text: UTF-16 decoded (an unpaired
// surrogate as U+FFFD), UTF-8 with each invalid sequence replaced by U+FFFD, a byte-order mark at
// the start of the file dropped. Bytes read from inside the file (`offset` > 0) begin with the rest
// of a line whose start was not read: the text starts after the first line end ("\n", "\r" or
// "\r\n") in them, and is empty without one, since a secret cut off from its key or its first part
// is past recognising.
std::string log_text(std::string_view bytes, std::uint64_t offset, LogEncoding encoding);

// The most text log_text() makes of `bytes` bytes: every byte of UTF-8 may become a U+FFFD of
// three, every UTF-16 code unit a character of three bytes.
std::uint64_t most_log_text_bytes(std::uint64_t bytes, LogEncoding encoding);

// log_text() for bytes that arrive in pieces of any size: the pieces' texts, joined, are the text
// of all the bytes at once. A character cut by the end of a piece waits for the next one.
class LogTextDecoder {
 public:
  LogTextDecoder(std::uint64_t offset, LogEncoding encoding);

  // Appends the text of the next bytes of the file to `text`.
  void add(std::string_view bytes, std::string& text);
  // Appends the text of what is left once the bytes have ended.
  void finish(std::string& text);

 private:
  void decode(std::string_view bytes, bool at_end, std::string& text);
  std::size_t decode_utf16(std::string_view bytes, bool at_end, std::string& text);
  // Keeps of text[from, end) what log_text() keeps: nothing before the end of the first line of a
  // tail, and no byte-order mark at the start of the file.
  void trim_start(std::string& text, std::size_t from);

  enum class FirstLine { kept, dropping, after_carriage_return };

  std::uint64_t position_;  // the file offset of the first byte not decoded yet (carry_ included)
  LogEncoding encoding_;
  std::string carry_;  // bytes of a character that the last piece cut
  FirstLine first_line_;
  bool at_text_start_ = true;
};

}  // namespace rovendal::diagnostics
