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

std::string decode_utf16(std::string_view bytes, std::uint64_t offset, bool little_endian) {
  // Code units start at even offsets of the file.
  std::size_t i = offset % 2;
  const auto unit_at = [&](std::size_t at) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return little_endian ? (second << 8 | first) : (first << 8 | second);
  };
  std::string text;
  text.reserve(bytes.size() / 2 + bytes.size() / 8);
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t unit = unit_at(i);
    if (is_high_surrogate(unit) && i + 3 < bytes.size() && is_low_surrogate(unit_at(i + 2))) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00);
      i += 2;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      unit = kReplacement;
    }
    if (unit == kByteOrderMark && offset + i == 0)
      continue;
    append_utf8(text, unit);
  }
  if (i < bytes.size())
    append_utf8(text, kReplacement);  // half a code unit at the end
  return text;
}

// Drops everything up to and including the first line end ("\n", "\r" or "\r\n").
void drop_partial_first_line(std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  if (end == std::string::npos) {
    text.clear();
    return;
  }
  const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  text.erase(0, next);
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

std::string log_text(std::string_view bytes, std::uint64_t offset, LogEncoding encoding) {
  std::string text;
  if (encoding == LogEncoding::utf8) {
    text = utf8_lossy(bytes);
    if (offset == 0 && text.starts_with(kUtf8ByteOrderMark))
      text.erase(0, kUtf8ByteOrderMark.size());
  } else {
    text = decode_utf16(bytes, offset, encoding == LogEncoding::utf16_little_endian);
  }
  if (offset > 0)
    drop_partial_first_line(text);
  return text;
}

}  // namespace rovendal::diagnostics
