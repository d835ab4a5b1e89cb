#include "diagnostics/redaction/redaction_key_names.h"

#include <array>
#include <bitset>
#include <cstdint>

#include "diagnostics/redaction/redaction_unicode.h"

namespace rovendal::diagnostics {

namespace {

// The most letters a name has ("authorization").
constexpr std::size_t kLongestName = 13;

char fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The characters that may join the parts of a name.
bool is_joining_character(char c) {
  return c == '_' || c == '-' || c == '.' || c == ' ' || c == '\t';
}

// A name as the search reads it: its letters from the last one back, and the places (counted in
// letters from the end) where one of its parts starts.
struct ReversedName {
  std::array<char, kLongestName> letters{};
  std::size_t size = 0;
  std::uint32_t part_starts = 0;  // bit n: a part starts n letters before the end
  const SecretKey* key = nullptr;
};

// The last two letters of a name as one number, folded (other characters are moved alike, which
// no name ends in).
std::uint16_t last_pair(char before_last, char last) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(before_last | 0x20) << 8 |
                                    static_cast<unsigned char>(last | 0x20));
}

// The table as the search reads it, and the pairs of letters that end a name, so that nearly every
// separator (after a digit, after an ordinary word) is refused at once. No name's last part has a
// single letter, so no joining character stands between a name's last two letters.
static_assert(std::size(kSecretKeys) <= 32, "a set of names is one 32-bit mask");

struct NameTable {
  std::array<ReversedName, std::size(kSecretKeys)> names;
  std::bitset<65536> last_pairs;
  std::array<std::uint32_t, 128> ending_in{};  // by last letter: the names that end in it
};

const NameTable& name_table() {
  static const NameTable table = [] {
    NameTable built;
    for (std::size_t k = 0; k < std::size(kSecretKeys); ++k) {
      ReversedName& name = built.names[k];
      name.key = &kSecretKeys[k];
      const std::string_view spelled = kSecretKeys[k].name;
      for (std::size_t i = spelled.size(); i-- > 0;) {
        if (spelled[i] == '_')
          name.part_starts |= 1u << name.size;
        else
          name.letters[name.size++] = spelled[i];
      }
      built.last_pairs.set(last_pair(spelled[spelled.size() - 2], spelled.back()));
      built.ending_in[static_cast<unsigned char>(spelled.back())] |= 1u << k;
    }
    return built;
  }();
  return table;
}

// The names (bit k: the table's k-th) whose letters end like `found`'s and whose part starts
// include every joining character's place in it.
std::uint32_t names_ending_like(const NameTable& table, const ReversedName& found,
                                std::uint32_t names) {
  const std::size_t k = found.size - 1;  // the letter just read
  const std::uint32_t inner_joints = found.part_starts & ((1u << found.size) - 1);
  for (std::uint32_t rest = names; rest != 0; rest &= rest - 1) {
    const ReversedName& name = table.names[static_cast<std::size_t>(__builtin_ctz(rest))];
    if (name.size <= k || name.letters[k] != found.letters[k] ||
        (inner_joints & ~name.part_starts) != 0)
      names &= ~(rest & -rest);
  }
  return names;
}

// The name among `names` with exactly as many letters as `found`.
const SecretKey* whole_name(const NameTable& table, const ReversedName& found,
                            std::uint32_t names) {
  for (; names != 0; names &= names - 1) {
    const ReversedName& name = table.names[static_cast<std::size_t>(__builtin_ctz(names))];
    if (name.size == found.size)
      return name.key;
  }
  return nullptr;
}

// Whether a name may start at `index`: no word character stands before it.
bool may_start_name(std::string_view text, std::size_t index) {
  if (index == 0)
    return true;
  const char before = text[index - 1];
  if (is_ascii_alphanumeric(before) || before == '_')
    return false;
  if (static_cast<unsigned char>(before) < 0x80)
    return true;
  return !is_unicode_word_character(static_cast<char32_t>(code_point_before(text, index)));
}

}  // namespace

std::optional<KeyName> secret_key_before(std::string_view text, std::size_t end,
                                         std::size_t limit) {
  const NameTable& table = name_table();
  if (end < limit + 2 || !table.last_pairs.test(last_pair(text[end - 2], text[end - 1])))
    return std::nullopt;
  std::optional<KeyName> longest;
  ReversedName found;  // part_starts here: where joining characters stand
  // The names that the letters read so far may still be the end of; the search stops when none is
  // left, a few letters back for nearly every word.
  std::uint32_t names = table.ending_in[static_cast<unsigned char>(fold(text[end - 1])) & 0x7F];
  for (std::size_t i = end; i > limit;) {
    const char c = text[i - 1];
    if (is_ascii_alphanumeric(c)) {
      if (found.size == kLongestName)
        break;
      found.letters[found.size++] = fold(c);
      --i;
      names = names_ending_like(table, found, names);
      if (names == 0)
        break;
      if (may_start_name(text, i)) {
        if (const SecretKey* key = whole_name(table, found, names))
          longest = KeyName{i, key};
      }
    } else if (is_joining_character(c) && found.size > 0) {
      found.part_starts |= 1u << found.size;
      --i;
    } else {
      break;
    }
  }
  return longest;
}

}  // namespace rovendal::diagnostics
