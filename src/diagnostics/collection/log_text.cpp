#include "diagnostics/collection/log_text.h"

#include <algorithm>

#include "base/utf8.h"

namespace rovendal::diagnostics {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLittleEndianMark = "\xFF\xFE";
constexpr std::string_view kBigEndianMark = "\xFE\xFF";
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr char32_t kReplacement = 0xFFFD;
// Enough code units to tell UTF-16 by its NULs: in at least half of them (ASCII characters, which
// lines of a log mostly are), and next to none in the other half of the code units.
constexpr std::size_t kPatternSample = 64 * 1024;

bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Where bytes of UTF-8 may be cut so that each side decodes as it does in the whole: before the
// last lead byte when the character it starts would run past the end, else at the end. A sequence
// never takes a byte that cannot continue it, so no other character spans the cut.
std::size_t utf8_cut(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (byte < 0x80)
      return bytes.size();
    if (byte < 0xC0)
      continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    const bool leads = byte >= 0xC2 && byte <= 0xF4;
    return leads && length > back ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

}  // namespace

LogEncoding detect_log_encoding(std::string_view file_start, std::string_view bytes,
                                std::uint64_t offset) {
  // FF FE 00 00 starts UTF-32, which no log here is written in; it is read as UTF-8 then.
  if (file_start.starts_with(kLittleEndianMark) && !file_start.starts_with({"\xFF\xFE\0\0", 4}))
    return LogEncoding::utf16_little_endian;
  if (file_start.starts_with(kBigEndianMark))
    return LogEncoding::utf16_big_endian;
  const std::string_view sample = bytes.substr(0, kPatternSample);
  // NULs at even and at odd offsets of the file.
  std::size_t nuls[2] = {0, 0};
  for (std::size_t i = 0; i < sample.size(); ++i) {
    if (sample[i] == '\0')
      ++nuls[(offset + i) % 2];
  }
  const std::size_t units = sample.size() / 2;
  const auto shows_pattern = [&](std::size_t in_half, std::size_t in_other_half) {
    return units >= 2 && in_half * 2 >= units && in_other_half * 16 <= in_half;
  };
  // ASCII text in UTF-16LE has its NULs at odd offsets, in UTF-16BE at even ones.
  if (shows_pattern(nuls[1], nuls[0]))
    return LogEncoding::utf16_little_endian;
  if (shows_pattern(nuls[0], nuls[1]))
    return LogEncoding::utf16_big_endian;
  return LogEncoding::utf8;
}

std::uint64_t most_log_text_bytes(std::uint64_t bytes, LogEncoding encoding) {
  // A surrogate pair's four bytes stay four; half a code unit at the end becomes a U+FFFD.
  return encoding == LogEncoding::utf8 ? 3 * bytes : bytes / 2 * 3 + 3;
}

std::string log_text(std::string_view bytes, std::uint64_t offset, LogEncoding encoding) {
  std::string text;
  text.reserve(encoding == LogEncoding::utf8 ? bytes.size() : bytes.size() / 2 + bytes.size() / 8);
  LogTextDecoder decoder(offset, encoding);
  decoder.add(bytes, text);
  decoder.finish(text);
  return text;
}

LogTextDecoder::LogTextDecoder(std::uint64_t offset, LogEncoding encoding)
    : position_(offset),
      encoding_(encoding),
      first_line_(offset > 0 ? FirstLine::dropping : FirstLine::kept) {}

void LogTextDecoder::add(std::string_view bytes, std::string& text) {
  if (carry_.empty()) {
    decode(bytes, false, text);
    return;
  }
  std::string joined = std::move(carry_);
  carry_.clear();
  joined.append(bytes);
  decode(joined, false, text);
}

void LogTextDecoder::finish(std::string& text) {
  const std::string rest = std::move(carry_);
  carry_.clear();
  decode(rest, true, text);
}

void LogTextDecoder::decode(std::string_view bytes, bool at_end, std::string& text) {
  const std::size_t from = text.size();
  std::size_t used = bytes.size();
  if (encoding_ == LogEncoding::utf8) {
    used = at_end ? bytes.size() : utf8_cut(bytes);
    const std::string_view whole = bytes.substr(0, used);
    if (is_valid_utf8(whole))
      text.append(whole);
    else
      text.append(utf8_lossy(whole));
  } else {
    used = decode_utf16(bytes, at_end, text);
  }
  carry_.assign(bytes.substr(used));
  position_ += used;
  trim_start(text, from);
}

// Decodes whole code units, the pairs of surrogates joined, and answers how many bytes it used: a
// unit cut in half or a high surrogate whose partner may follow wait for the next piece.
std::size_t LogTextDecoder::decode_utf16(std::string_view bytes, bool at_end, std::string& text) {
  const bool little_endian = encoding_ == LogEncoding::utf16_little_endian;
  const auto unit_at = [&](std::size_t at) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return little_endian ? (second << 8 | first) : (first << 8 | second);
  };
  // Code units start at even offsets of the file: a byte at an odd one starts none.
  std::size_t i = position_ % 2 == 1 && !bytes.empty() ? 1 : 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t unit = unit_at(i);
    if (is_high_surrogate(unit) && i + 3 >= bytes.size() && !at_end)
      return i;
    if (is_high_surrogate(unit) && i + 3 < bytes.size() && is_low_surrogate(unit_at(i + 2))) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00);
      i += 2;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      unit = kReplacement;
    }
    if (unit == kByteOrderMark && position_ + i == 0)
      continue;
    append_utf8(text, unit);
  }
  if (i < bytes.size()) {
    if (!at_end)
      return i;
    append_utf8(text, kReplacement);  // half a code unit at the end
  }
  return bytes.size();
}

void LogTextDecoder::trim_start(std::string& text, std::size_t from) {
  if (from == text.size())
    return;
  if (at_text_start_) {
    at_text_start_ = false;
    if (encoding_ == LogEncoding::utf8 && first_line_ == FirstLine::kept &&
        text.compare(from, kUtf8ByteOrderMark.size(), kUtf8ByteOrderMark) == 0)
      text.erase(from, kUtf8ByteOrderMark.size());
  }
  if (first_line_ == FirstLine::after_carriage_return) {
    if (text[from] == '\n')
      text.erase(from, 1);
    first_line_ = FirstLine::kept;
  }
  if (first_line_ != FirstLine::dropping)
    return;
  // Everything up to and including the first line end ("\n", "\r" or "\r\n") goes.
  const std::size_t end = text.find_first_of("\r\n", from);
  if (end == std::string::npos) {
    text.resize(from);
    return;
  }
  if (text[end] == '\r' && end + 1 == text.size()) {
    text.resize(from);
    first_line_ = FirstLine::after_carriage_return;
    return;
  }
  const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  text.erase(from, next - from);
  first_line_ = FirstLine::kept;
}

}  // namespace rovendal::diagnostics
