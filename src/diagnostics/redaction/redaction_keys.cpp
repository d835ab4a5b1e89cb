#include "diagnostics/redaction/redaction_keys.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/white_space.h"
#include "diagnostics/redaction/redaction_output.h"
#include "diagnostics/redaction/redaction_scan.h"
#include "diagnostics/redaction/redaction_unicode.h"
#include "diagnostics/redaction/redaction_url.h"

namespace rovendal::diagnostics {

namespace {

// A secret's key found before a separator: where its name starts, its shape and the quotation
// mark around it, if any.
struct Key {
  std::size_t start;
  SecretValueShape shape;
  std::optional<Quote> quote;
};

char fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The last three characters of a name, folded, as one number: a separator whose key cannot be in
// the table is refused with a few comparisons of these.
std::uint32_t name_tail(std::string_view name_end) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(fold(name_end[0]))) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(fold(name_end[1]))) << 8 |
         static_cast<unsigned char>(fold(name_end[2]));
}

struct TableKey {
  SecretKey key;
  std::uint32_t tail;
};

// The last two characters of a name as one number, letters folded (and other characters moved
// alike, which no name ends in).
std::uint16_t name_end_pair(char first, char second) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(first | 0x20) << 8 |
                                    static_cast<unsigned char>(second | 0x20));
}

// The table as the pass reads it: the keys longest first, so that "set-cookie" is tried before
// "cookie", and the pairs of characters that end a name, so that nearly every separator (after a
// digit, after an ordinary word) is refused at once.
struct KeyTable {
  std::vector<TableKey> keys;
  std::bitset<65536> last_pairs;
};

const KeyTable& key_table() {
  static const KeyTable table = [] {
    KeyTable built;
    for (const SecretKey& key : kSecretKeys) {
      built.keys.push_back({key, name_tail(key.name.substr(key.name.size() - 3))});
      built.last_pairs.set(name_end_pair(key.name[key.name.size() - 2], key.name.back()));
    }
    std::stable_sort(
        built.keys.begin(), built.keys.end(),
        [](const TableKey& a, const TableKey& b) { return a.key.name.size() > b.key.name.size(); });
    return built;
  }();
  return table;
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// `text` starts with `name` (lower case) in any letter case.
bool starts_with_folded(std::string_view text, std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (fold(text[i]) != name[i])
      return false;
  }
  return true;
}

std::size_t utf8_length(long code_point) {
  return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
}

// Where the blanks before `end` start.
std::size_t blanks_start(std::string_view text, std::size_t end) {
  while (end > 0) {
    const auto byte = static_cast<unsigned char>(text[end - 1]);
    if (byte == ' ' || byte == '\t') {
      --end;
      continue;
    }
    if (byte < 0x80 && byte != 0x0B && byte != 0x0C)
      break;
    const long c = code_point_before(text, end);
    if (!is_unicode_white_space(static_cast<char32_t>(c)))
      break;
    end -= utf8_length(c);
  }
  return end;
}

// The key whose name (with its closing quotation mark and blanks) ends right before the separator
// at `separator`.
std::optional<Key> key_before(std::string_view text, std::size_t separator) {
  std::size_t end = blanks_start(text, separator);
  std::optional<Quote> quote;
  if (end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'')) {
    quote = Quote{text[end - 1], end >= 2 && text[end - 2] == '\\'};
    end -= quote->escaped ? 2 : 1;
  }
  const KeyTable& table = key_table();
  if (end < 3 || !table.last_pairs.test(name_end_pair(text[end - 2], text[end - 1])))
    return std::nullopt;
  const std::uint32_t tail = name_tail(text.substr(end - 3));
  for (const TableKey& entry : table.keys) {
    const SecretKey& key = entry.key;
    if (entry.tail != tail || end < key.name.size() ||
        !starts_with_folded(text.substr(end - key.name.size()), key.name))
      continue;
    const std::size_t start = end - key.name.size();
    if (quote) {
      // The same mark, escaped alike, opens the name.
      const std::size_t mark_size = quote->escaped ? 2 : 1;
      if (start < mark_size || text[start - 1] != quote->mark ||
          (quote->escaped && text[start - 2] != '\\'))
        continue;
    } else if (!is_word_boundary(text, start)) {
      continue;  // a longer name that merely ends in one of ours
    }
    return Key{start, key.shape, quote};
  }
  return std::nullopt;
}

// The quotation mark that opens a value at `index`, if any.
std::optional<Quote> quote_at(std::string_view text, std::size_t index) {
  const std::string_view rest = text.substr(index);
  const bool escaped = rest.starts_with('\\');
  const std::size_t mark = escaped ? 1 : 0;
  if (rest.size() > mark && (rest[mark] == '"' || rest[mark] == '\''))
    return Quote{rest[mark], escaped};
  return std::nullopt;
}

// The next ":" or "=" from `from` on. Most bytes of a log are neither, and most lines hold a few,
// so sixteen bytes are looked at together where the processor can.
std::size_t next_separator(std::string_view text, std::size_t from) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i colon = _mm_set1_epi8(':');
  const __m128i equals = _mm_set1_epi8('=');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const int found = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, colon), _mm_cmpeq_epi8(block, equals)));
    if (found != 0)
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
  }
#endif
  for (; i < text.size(); ++i) {
    if (text[i] == ':' || text[i] == '=')
      return i;
  }
  return std::string_view::npos;
}

bool is_plain_literal(std::string_view value) {
  static constexpr std::array<std::string_view, 6> kLiterals = {"null", "none",  "nil",
                                                                "true", "false", "undefined"};
  return std::any_of(kLiterals.begin(), kLiterals.end(), [&](std::string_view literal) {
    return value.size() == literal.size() && starts_with_folded(value, literal);
  });
}

bool is_scheme_character(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
         c == '+';
}

constexpr std::string_view kValueStops = "\"',;&";

std::optional<FoundValue> one_value(std::string_view text, std::size_t start,
                                    std::optional<Quote> quote, bool quoted_key) {
  if (quote) {
    const QuotedValue value = quoted_value(text, start, *quote, false);
    if (value.closed || quoted_key) {
      if (value.end == start)
        return std::nullopt;
      return FoundValue{start, value.end, value.after};
    }
  }
  const std::size_t end = unquoted_value_end(text, start, kValueStops);
  if (end == start || (!quote && is_plain_literal(text.substr(start, end - start))))
    return std::nullopt;
  return FoundValue{start, end, end};
}

std::optional<FoundValue> rest_of_line(std::string_view text, std::size_t start,
                                       std::optional<Quote> quote) {
  if (quote) {
    const QuotedValue value = quoted_value(text, start, *quote, false);
    if (value.end == start)
      return std::nullopt;
    return FoundValue{start, value.end, value.after};
  }
  const std::size_t end = line_end(text, start);
  if (end == start)
    return std::nullopt;
  return FoundValue{start, end, end};
}

// A scheme word, blanks and the credential; a lone word is no credential of this shape.
std::optional<FoundValue> credential(std::string_view text, std::size_t start,
                                     std::optional<Quote> quote) {
  std::size_t scheme_end = start;
  while (scheme_end < text.size() && is_scheme_character(text[scheme_end]))
    ++scheme_end;
  if (scheme_end == start)
    return std::nullopt;
  const std::size_t credential_start = skip_blanks(text, scheme_end);
  if (credential_start == scheme_end || starts_with_marker(text, credential_start))
    return std::nullopt;
  if (quote) {
    const QuotedValue value = quoted_value(text, credential_start, *quote, false);
    if (value.end == credential_start)
      return std::nullopt;
    return FoundValue{credential_start, value.end, value.after};
  }
  const std::size_t end = unquoted_value_end(text, credential_start, "");
  if (end == credential_start)
    return std::nullopt;
  return FoundValue{credential_start, end, end};
}

std::optional<FoundValue> key_value(std::string_view text, std::size_t separator) {
  const std::optional<Key> key = key_before(text, separator);
  if (!key)
    return std::nullopt;
  std::size_t value_start = skip_blanks(text, separator + 1);
  const std::optional<Quote> value_quote = quote_at(text, value_start);
  if (value_quote)
    value_start += value_quote->escaped ? 2 : 1;
  // After a quoted key, an unquoted value is a number, a literal or a structure.
  if ((key->quote && !value_quote) || starts_with_marker(text, value_start))
    return std::nullopt;
  switch (key->shape) {
    case SecretValueShape::value:
      return one_value(text, value_start, value_quote, key->quote.has_value());
    case SecretValueShape::rest_of_line:
      return rest_of_line(text, value_start, value_quote);
    case SecretValueShape::credential:
      return credential(text, value_start, value_quote);
  }
  return std::nullopt;
}

}  // namespace

bool redact_key_values(std::string_view text, std::string& out) {
  // Every candidate is a separator: the key before it, the value after it and an address's
  // password are read by hand, a few bytes for a refused one, so the pass reads the text about
  // once.
  PassOutput output(text, out);
  std::size_t from = 0;
  while (true) {
    const std::size_t separator = next_separator(text, from);
    if (separator == std::string_view::npos)
      break;
    std::optional<FoundValue> value = key_value(text, separator);
    if (!value && starts_address(text, separator))
      value = url_password(text, separator);
    if (!value) {
      from = separator + 1;
      continue;
    }
    output.replace(value->value_start, value->value_end, kRedacted);
    from = value->resume;
  }
  return output.finish();
}

}  // namespace rovendal::diagnostics
