#include "diagnostics/redaction/redaction_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/white_space.h"
#include "diagnostics/redaction/redaction_unicode.h"

namespace rovendal::diagnostics {

bool starts_with_marker(std::string_view text, std::size_t index) {
  return text.substr(index).starts_with("[REDACTED");
}

bool is_marker(std::string_view value) {
  return value == kRedacted || value == "[REDACTED_JWT]";
}

std::string spell_out_blanks(std::string_view pattern) {
  std::string out;
  for (char c : pattern) {
    if (c == '~')
      out += kBlankClass;
    else
      out += c;
  }
  return out;
}

re2::RE2::Options quiet_options() {
  re2::RE2::Options options;
  options.set_log_errors(false);
  return options;
}

std::optional<Quote> captured_quote(const re2::StringPiece& group) {
  if (group.empty())
    return std::nullopt;
  return Quote{group[group.size() - 1], group.size() == 2};
}

std::optional<Quote> quote_at(std::string_view text, std::size_t index) {
  const std::string_view rest = text.substr(index);
  const bool escaped = rest.starts_with('\\');
  const std::size_t mark = escaped ? 1 : 0;
  if (rest.size() > mark && (rest[mark] == '"' || rest[mark] == '\''))
    return Quote{rest[mark], escaped};
  return std::nullopt;
}

namespace {

char fold_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool matches_at(std::string_view text, std::size_t index, std::string_view needle, bool folded) {
  for (std::size_t k = 0; k < needle.size(); ++k) {
    if ((folded ? fold_ascii(text[index + k]) : text[index + k]) != needle[k])
      return false;
  }
  return true;
}

// The search behind find_text: the first two bytes of the needle are looked for together, sixteen
// places at a time where the processor can, and only where both match is the rest compared.
std::size_t find_needle(std::string_view text, std::size_t from, std::string_view needle,
                        bool folded) {
  if (from >= text.size() || text.size() - from < needle.size())
    return std::string_view::npos;
  const std::size_t last = text.size() - needle.size();  // the last place the needle may start
  std::size_t i = from;
#if defined(__SSE2__)
  // Folding sets bit 5 of every byte: letters become lower case, and the few other bytes it moves
  // onto the needle's are refused by the comparison that follows.
  const __m128i fold_bit = _mm_set1_epi8(folded ? 0x20 : 0);
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i second = _mm_set1_epi8(needle[1]);
  for (; i + 17 <= text.size() && i <= last; i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(text.data() + i);
    const __m128i here = _mm_or_si128(_mm_loadu_si128(at), fold_bit);
    const __m128i next = _mm_or_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1)), fold_bit);
    auto found = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
    while (found != 0) {
      const std::size_t at_index = i + static_cast<std::size_t>(__builtin_ctz(found));
      if (at_index > last)
        return std::string_view::npos;
      if (matches_at(text, at_index, needle, folded))
        return at_index;
      found &= found - 1;
    }
  }
#endif
  for (; i <= last; ++i) {
    if (matches_at(text, i, needle, folded))
      return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t find_text(std::string_view text, std::size_t from, std::string_view needle) {
  return find_needle(text, from, needle, false);
}

std::size_t find_text_folded(std::string_view text, std::size_t from, std::string_view needle) {
  return find_needle(text, from, needle, true);
}

// Most bytes of a log are neither byte, so sixteen bytes are looked at together where the
// processor can.
std::size_t next_of_either(std::string_view text, std::size_t from, char a, char b) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const int found = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second)));
    if (found != 0)
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
  }
#endif
  for (; i < text.size(); ++i) {
    if (text[i] == a || text[i] == b)
      return i;
  }
  return std::string_view::npos;
}

namespace {

// The backslashes right before `index`, back to `from` at most.
std::size_t backslashes_before(std::string_view text, std::size_t from, std::size_t index) {
  std::size_t count = 0;
  while (index > from + count && text[index - count - 1] == '\\')
    ++count;
  return count;
}

// An escaped value ends at the same escaped mark (one backslash before it). A mark after three
// backslashes is a quotation mark inside the value; one after none or two ends the enclosing
// string, and the value with it.
QuotedValue escaped_quoted_value(std::string_view text, std::size_t from, char mark) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (is_line_end(text[i]))
      return {i, i, false};
    if (text[i] != mark)
      continue;
    const std::size_t backslashes = backslashes_before(text, from, i);
    if (backslashes == 1)
      return {i - 1, i + 1, true};
    if (backslashes % 2 == 0)
      return {i, i, false};
  }
  return {text.size(), text.size(), false};
}

}  // namespace

QuotedValue quoted_value(std::string_view text, std::size_t from, Quote quote,
                         bool stop_at_white_space) {
  if (quote.escaped)
    return escaped_quoted_value(text, from, quote.mark);
  std::size_t i = from;
  while (i < text.size() && text[i] != quote.mark && !is_line_end(text[i])) {
    // A backslash escapes the next character, but never a line end.
    if (text[i] == '\\' && i + 1 < text.size() && !is_line_end(text[i + 1])) {
      i += 2;
      continue;
    }
    std::size_t length = 1;
    if (stop_at_white_space) {
      const long c = code_point_at(text, i, length);
      if (is_unicode_white_space(static_cast<char32_t>(c)))
        break;
    }
    i += length;
  }
  if (i >= text.size())
    return {text.size(), text.size(), false};
  const bool closed = text[i] == quote.mark;
  return {i, closed ? i + 1 : i, closed};
}

std::size_t unquoted_value_end(std::string_view text, std::size_t from, std::string_view stops) {
  std::size_t i = from;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (is_unicode_white_space(byte) || stops.find(static_cast<char>(byte)) != stops.npos)
        break;
      ++i;
      continue;
    }
    std::size_t length = 1;
    if (is_unicode_white_space(static_cast<char32_t>(code_point_at(text, i, length))))
      break;
    i += length;
  }
  return i;
}

std::size_t line_end(std::string_view text, std::size_t from) {
  const std::size_t end = text.find_first_of("\r\n", from);
  return end == std::string_view::npos ? text.size() : end;
}

std::size_t skip_blanks(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && !is_line_end(text[i])) {
    std::size_t length = 1;
    if (!is_unicode_white_space(static_cast<char32_t>(code_point_at(text, i, length))))
      break;
    i += length;
  }
  return i;
}

}  // namespace rovendal::diagnostics
